// TCP connections against real loopback peers: events, reconnection, reading in
// pieces, sending, and a sink that stops listening.

#include "tests/messaging/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "messaging/CNetWorkManager.h"
#include "messaging/CTcpConnection.h"
#include "messaging/GetSocketErrorText.h"
#include "messaging/ReceiveBuffer.h"
#include "tests/messaging/Bounded.h"
#include "tests/messaging/ProcessThreads.h"
#include "tests/messaging/RecordingSink.h"
#include "tests/messaging/WinsockSession.h"

namespace {

struct Disconnecting {
  void operator()(CNetWorkConnection* connection) const {
    connection->Disconnect();
    delete connection;
  }
};
using Connection = std::unique_ptr<CTcpConnection, Disconnecting>;

class TcpConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_winsock.Started());
    ASSERT_TRUE(m_peer.Listening());
  }

  Connection Open(CINetWorkClient& sink, unsigned short port) {
    return Connection(static_cast<CTcpConnection*>(m_manager.CreateConnection("127.0.0.1", port, &sink)));
  }

  // A connection to m_peer whose receive thread the sink holds in a data call.
  Connection OpenHeld(RecordingSink& sink) {
    Connection connection = Open(sink, m_peer.Port());
    if (!connection || !m_peer.Accept()) return Connection();
    sink.HoldNextData();
    if (!m_peer.Send("x") || !sink.WaitHeld()) return Connection();
    return connection;
  }

  // Holds the receive thread in the call for "x" while m_peer sends `bytes` and then
  // ends its connection with `end`, so that the thread finds both together.
  bool SendAndEndWhileHeld(RecordingSink& events, const std::string& bytes, void (LoopbackPeer::*end)()) {
    events.HoldNextData();
    if (!m_peer.Send("x") || !events.WaitHeld() || !m_peer.Send(bytes)) return false;
    (m_peer.*end)();
    ::Sleep(300);
    events.Release();
    return true;
  }

  WinsockSession m_winsock;
  LoopbackPeer m_peer;
  CNetWorkManager m_manager;  // only its CreateConnection is used here
};

// Records every event through `record`, then runs `action` on the receive thread.
class ActingSink : public CINetWorkClient {
 public:
  using Action = std::function<void(CTcpConnection* connection, int code, const std::string& data)>;
  ActingSink(RecordingSink& record, Action action) : m_record(record), m_action(std::move(action)) {}

  int OnNetEvent(CNetWorkConnection* connection, const char* data, int length, int code) override {
    const int result = m_record.OnNetEvent(connection, data, length, code);
    std::string bytes;
    if (code == NET_EVENT_DATA && data != nullptr) bytes.assign(data, static_cast<size_t>(length));
    m_action(static_cast<CTcpConnection*>(connection), code, bytes);
    return result;
  }

 private:
  RecordingSink& m_record;
  Action m_action;
};

// What a sink's action sets once it has run.
const int kNotYet = -99;

void AwaitAction(const char* what, const std::atomic<int>& result) {
  Bounded::Run(what, [&] {
    while (result == kNotYet) ::Sleep(5);
  });
}

std::vector<int> Codes(RecordingSink& sink) {
  std::vector<int> codes;
  for (const RecordingSink::Event& event : sink.Events()) codes.push_back(event.code);
  return codes;
}

unsigned short UnusedPort() {
  LoopbackPeer closed;
  return closed.Port();  // nobody listens there once it is gone
}

}  // namespace

TEST_F(TcpConnectionTest, ConnectReportsCode6AndKeepsTheAddress) {
  RecordingSink sink;
  Connection connection = Open(sink, m_peer.Port());
  ASSERT_TRUE(connection);
  ASSERT_EQ(1u, sink.Events().size());
  EXPECT_EQ(NET_EVENT_CONNECTED, sink.Events()[0].code);
  EXPECT_FALSE(sink.Events()[0].hasData);
  EXPECT_TRUE(m_peer.Accept());

  NetAddress address;
  std::memset(&address, 0x55, sizeof(address));
  connection->GetAddress(&address);
  EXPECT_STREQ("127.0.0.1", address.szHost);
  EXPECT_EQ(m_peer.Port(), address.nPort);
}

TEST_F(TcpConnectionTest, RefusedPortReportsCode7) {
  RecordingSink sink;
  const unsigned short port = UnusedPort();
  EXPECT_EQ(nullptr, m_manager.CreateConnection("127.0.0.1", port, &sink));
  ASSERT_EQ(1u, sink.Events().size());
  EXPECT_EQ(NET_EVENT_CONNECT_FAILED, sink.Events()[0].code);
}

TEST_F(TcpConnectionTest, SilentHostReportsCode7WithoutText) {
  LoopbackPeer silent(1);
  ASSERT_TRUE(silent.FillBacklog()) << "the listen queue never filled up";
  RecordingSink sink;
  const DWORD start = ::GetTickCount();
  EXPECT_EQ(nullptr, m_manager.CreateConnection("127.0.0.1", silent.Port(), &sink));
  std::printf("silent host: code 7 after %lu ms\n", static_cast<unsigned long>(::GetTickCount() - start));
  ASSERT_EQ(1u, sink.Events().size());
  EXPECT_EQ(NET_EVENT_CONNECT_FAILED, sink.Events()[0].code);
  EXPECT_FALSE(sink.Events()[0].hasData);
}

TEST_F(TcpConnectionTest, HostsThatAreNoAddress) {
  RecordingSink sink;
  EXPECT_EQ(nullptr, m_manager.CreateConnection(nullptr, m_peer.Port(), &sink));
  EXPECT_EQ(nullptr, m_manager.CreateConnection("", m_peer.Port(), &sink));
  EXPECT_TRUE(sink.Events().empty());
  // Longer than any dotted IPv4 text: refused before any attempt, never cut.
  EXPECT_EQ(nullptr, m_manager.CreateConnection("127.000.000.0001", m_peer.Port(), &sink));
  EXPECT_TRUE(sink.Events().empty());
  EXPECT_FALSE(m_peer.Accept(200));
}

TEST_F(TcpConnectionTest, ConnectToRules) {
  RecordingSink sink;
  Connection connection = Open(sink, m_peer.Port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(m_peer.Accept());

  EXPECT_EQ(0, connection->ConnectTo("127.0.0.1", m_peer.Port()));  // already there
  EXPECT_EQ(0, connection->ConnectTo(nullptr, 0));
  EXPECT_EQ(0, connection->ConnectTo("127.0.0.1.127.0.0.1", 0));
  EXPECT_EQ(1u, sink.Events().size());

  LoopbackPeer second;
  EXPECT_EQ(1, connection->ConnectTo(nullptr, second.Port()));  // stored host, new port
  EXPECT_EQ(2u, sink.Count(NET_EVENT_CONNECTED));
  ASSERT_TRUE(second.Accept());
  EXPECT_TRUE(m_peer.WaitClosedByOther());  // the old socket was closed
  ASSERT_EQ(1, connection->Send("on", 2));
  EXPECT_TRUE(second.WaitReceived(2));
  EXPECT_EQ("on", second.Received());
  // The receive thread kept running across the reconnection.
  ASSERT_TRUE(second.Send("back"));
  EXPECT_TRUE(sink.WaitForDataBytes(4));
  EXPECT_EQ("back", sink.DataBytes());
}

TEST_F(TcpConnectionTest, PeerCloseGivesCode5AndTheNextSendConnectsAgain) {
  RecordingSink sink;
  Connection connection = Open(sink, m_peer.Port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(m_peer.Accept());
  m_peer.CloseConnection();
  ASSERT_TRUE(sink.WaitForCount(NET_EVENT_CLOSED, 1));

  EXPECT_EQ(1, connection->Send("again", 5));
  const auto events = sink.Events();
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(NET_EVENT_CONNECTED, events[0].code);
  EXPECT_EQ(NET_EVENT_CLOSED, events[1].code);
  EXPECT_FALSE(events[1].hasData);
  EXPECT_EQ(NET_EVENT_CONNECTED, events[2].code);
  ASSERT_TRUE(m_peer.Accept());
  EXPECT_TRUE(m_peer.WaitReceived(5));
  EXPECT_EQ("again", m_peer.Received());
}

// Connecting waits on the socket, not on the receive thread, so a sink may connect from
// inside its own callback.

TEST_F(TcpConnectionTest, ASinkThatSendsOnCode5ConnectsFromItsOwnReceiveThread) {
  RecordingSink events;
  std::atomic<int> reply{kNotYet};
  std::atomic<DWORD> took{0};
  ActingSink sink(events, [&](CTcpConnection* connection, int code, const std::string&) {
    if (code != NET_EVENT_CLOSED) return;
    const DWORD start = ::GetTickCount();
    reply = connection->Send("re", 2);
    took = ::GetTickCount() - start;
  });
  Connection connection = Open(sink, m_peer.Port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(m_peer.Accept());
  m_peer.CloseConnection();
  AwaitAction("a send from the sink on code 5", reply);
  std::printf("send on code 5, connecting first: %lu ms\n", static_cast<unsigned long>(took));
  EXPECT_EQ(1, reply);
  EXPECT_LT(took, 1500u);
  ASSERT_TRUE(m_peer.Accept());
  EXPECT_TRUE(m_peer.WaitReceived(2));
  EXPECT_EQ("re", m_peer.Received());
  EXPECT_EQ((std::vector<int>{NET_EVENT_CONNECTED, NET_EVENT_CLOSED, NET_EVENT_CONNECTED}), Codes(events));
}

TEST_F(TcpConnectionTest, WhatThePeerSentBeforeClosingArrivesBeforeCode5) {
  RecordingSink events;
  std::atomic<int> reply{kNotYet};
  std::atomic<size_t> bytesBeforeClose{0};
  ActingSink sink(events, [&](CTcpConnection* connection, int code, const std::string&) {
    if (code != NET_EVENT_CLOSED) return;
    bytesBeforeClose = events.DataBytes().size();
    reply = connection->Send("re", 2);  // connects anew: the old socket goes
  });
  Connection connection = Open(sink, m_peer.Port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(m_peer.Accept());
  std::string message(200000, '\0');
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>('a' + i % 26);
  // The message and the orderly close are there together; the close is reported last.
  ASSERT_TRUE(SendAndEndWhileHeld(events, message, &LoopbackPeer::CloseConnection));
  AwaitAction("a send from the sink on code 5", reply);
  EXPECT_EQ(1, reply);
  EXPECT_EQ(1 + message.size(), static_cast<size_t>(bytesBeforeClose));
  EXPECT_TRUE(events.DataBytes() == "x" + message) << events.DataBytes().size();
}

TEST_F(TcpConnectionTest, AConnectionMadeOnTheReceiveThreadOutlivesTheResetOfTheSocketItReplaced) {
  LoopbackPeer second;
  RecordingSink events;
  std::atomic<int> moved{kNotYet};
  ActingSink sink(events, [&](CTcpConnection* connection, int code, const std::string& data) {
    if (code == NET_EVENT_DATA && data == "move") moved = connection->ConnectTo(nullptr, second.Port());
  });
  Connection connection = Open(sink, m_peer.Port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(m_peer.Accept());
  // The receive thread takes in "move" and the end of its socket together (a reset is
  // reported at once, an orderly close only once everything has been read): the sink
  // moves to another peer before the end is handled.
  ASSERT_TRUE(SendAndEndWhileHeld(events, "move", &LoopbackPeer::ResetConnection));
  AwaitAction("a connect from the sink on its receive thread", moved);
  EXPECT_EQ(1, moved);
  ASSERT_TRUE(second.Accept());
  ::Sleep(300);
  // The reset belonged to the socket that is gone: the new connection stays up.
  EXPECT_EQ(1, connection->Send("on", 2));
  EXPECT_TRUE(second.WaitReceived(2));
  EXPECT_EQ("on", second.Received());
  EXPECT_EQ((std::vector<int>{NET_EVENT_CONNECTED, NET_EVENT_DATA, NET_EVENT_DATA, NET_EVENT_CONNECTED}),
            Codes(events));
}

TEST_F(TcpConnectionTest, SendAfterAResetNotYetSeenByTheReceiveThreadGivesMinus3) {
  RecordingSink sink;
  // While the receive thread is held in the sink it cannot take in the reset, so the
  // connection still counts as connected and the send meets the reset socket.
  Connection connection = OpenHeld(sink);
  ASSERT_TRUE(connection);
  m_peer.ResetConnection();
  ::Sleep(300);
  EXPECT_EQ(-3, connection->Send("y", 1));
  EXPECT_TRUE(sink.Held());
  sink.Release();
  // Once the thread is free, the reset is seen, and the next send connects again.
  ASSERT_TRUE(sink.WaitForCount(NET_EVENT_CLOSED, 1));
  EXPECT_EQ(1, connection->Send("z", 1));
  ASSERT_TRUE(m_peer.Accept());
  EXPECT_TRUE(m_peer.WaitReceived(1));
  EXPECT_EQ("z", m_peer.Received());
}

TEST_F(TcpConnectionTest, SendToAPeerThatIsGoneReportsCode7) {
  RecordingSink sink;
  auto peer = std::make_unique<LoopbackPeer>();
  Connection connection = Open(sink, peer->Port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(peer->Accept());
  peer.reset();
  ASSERT_TRUE(sink.WaitForCount(NET_EVENT_CLOSED, 1));
  EXPECT_EQ(0, connection->Send("x", 1));
  EXPECT_EQ(NET_EVENT_CONNECT_FAILED, sink.Events().back().code);
}

TEST_F(TcpConnectionTest, LargeMessageArrivesInPiecesOfAtMost8191Bytes) {
  RecordingSink sink;
  Connection connection = Open(sink, m_peer.Port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(m_peer.Accept());
  std::string message(20000, '\0');
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(m_peer.Send(message));
  ASSERT_TRUE(sink.WaitForDataBytes(message.size()));
  size_t pieces = 0;
  for (const auto& event : sink.Events()) {
    if (event.code != NET_EVENT_DATA) continue;
    ++pieces;
    EXPECT_GE(event.length, 1);
    EXPECT_LE(event.length, 8191);
  }
  EXPECT_GE(pieces, 3u);
  EXPECT_EQ(message, sink.DataBytes());
}

TEST_F(TcpConnectionTest, LargeSendWaitsForThePeerToRead) {
  RecordingSink sink;
  Connection connection = Open(sink, m_peer.Port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(m_peer.Accept());
  std::string message(4 * 1024 * 1024, '\0');
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 7);
  int result = -1;
  std::thread sender([&] { result = connection->Send(message.data(), static_cast<int>(message.size())); });
  m_peer.Drain(300);  // some of it, then more once the sender had to wait
  EXPECT_TRUE(m_peer.WaitReceived(message.size(), 20000));
  sender.join();
  EXPECT_EQ(1, result);
  EXPECT_TRUE(m_peer.Received() == message);
}

TEST_F(TcpConnectionTest, SendLengthZeroAndNegative) {
  RecordingSink sink;
  Connection connection = Open(sink, m_peer.Port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(m_peer.Accept());
  EXPECT_EQ(1, connection->Send("abc", 0));
  EXPECT_EQ(0, connection->Send("abc", -1));
  ASSERT_EQ(1, connection->Send("z", 1));
  EXPECT_TRUE(m_peer.WaitReceived(1));
  EXPECT_EQ("z", m_peer.Received());  // nothing went out before

  m_peer.CloseConnection();
  ASSERT_TRUE(sink.WaitForCount(NET_EVENT_CLOSED, 1));
  EXPECT_EQ(1, connection->Send("abc", 0));  // connects first
  EXPECT_EQ(2u, sink.Count(NET_EVENT_CONNECTED));
  ASSERT_TRUE(m_peer.Accept());
  m_peer.Drain(200);
  EXPECT_EQ("", m_peer.Received());
}

TEST_F(TcpConnectionTest, SinkReturningZeroHearsNothingMoreButSendingGoesOn) {
  RecordingSink sink;
  Connection connection = Open(sink, m_peer.Port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(m_peer.Accept());
  sink.result = 0;
  ASSERT_TRUE(m_peer.Send("a"));
  ASSERT_TRUE(sink.WaitForCount(NET_EVENT_DATA, 1));
  ASSERT_TRUE(m_peer.Send("b"));
  ASSERT_EQ(1, connection->Send("x", 1));
  EXPECT_TRUE(m_peer.WaitReceived(1));
  EXPECT_EQ("x", m_peer.Received());

  // Connecting again works although the receive thread had ended (it is replaced,
  // and the new one sees the connect complete); still nothing is reported.
  LoopbackPeer second;
  EXPECT_EQ(1, connection->ConnectTo(nullptr, second.Port()));
  ASSERT_TRUE(second.Accept());
  EXPECT_EQ(1, connection->Send("y", 1));
  EXPECT_TRUE(second.WaitReceived(1));
  EXPECT_EQ("y", second.Received());
  ASSERT_TRUE(second.Send("c"));
  second.CloseConnection();
  ::Sleep(200);
  const auto events = sink.Events();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(NET_EVENT_CONNECTED, events[0].code);
  EXPECT_EQ(NET_EVENT_DATA, events[1].code);
  EXPECT_EQ("a", events[1].data);
}

TEST_F(TcpConnectionTest, DisconnectEndsTheReceiveThreadAndClosesTheSocket) {
  const int before = ProcessThreads::Count();
  RecordingSink sink;
  CTcpConnection* connection =
      static_cast<CTcpConnection*>(m_manager.CreateConnection("127.0.0.1", m_peer.Port(), &sink));
  ASSERT_NE(nullptr, connection);
  ASSERT_TRUE(m_peer.Accept());
  ASSERT_TRUE(m_peer.Send("data"));
  ASSERT_TRUE(sink.WaitForDataBytes(4));
  connection->Disconnect();
  EXPECT_TRUE(m_peer.WaitClosedByOther());
  EXPECT_LE(ProcessThreads::WaitAtMost(before), before);
  const size_t events = sink.Events().size();
  delete connection;
  EXPECT_EQ(events, sink.Events().size());
}

TEST_F(TcpConnectionTest, DisconnectClosesTheSocketWhileTheSinkIsBusy) {
  RecordingSink sink;
  Connection connection = OpenHeld(sink);
  ASSERT_TRUE(connection);
  std::atomic<bool> returned{false};
  std::thread disconnecting([&] {
    connection->Disconnect();
    returned = true;
  });
  // The sink holds no lock of the connection, so the socket closes at once; Disconnect
  // itself returns only once the sink call is over.
  EXPECT_TRUE(m_peer.WaitClosedByOther(3000));
  EXPECT_TRUE(sink.Held());
  EXPECT_FALSE(returned);
  sink.Release();
  disconnecting.join();
  const size_t events = sink.Events().size();
  ::Sleep(100);
  EXPECT_EQ(events, sink.Events().size());
}

TEST_F(TcpConnectionTest, DisconnectOfANewConnectionReturnsAtOnce) {
  RecordingSink sink;
  CTcpConnection connection(&sink);
  connection.Disconnect();
  connection.Disconnect();
  EXPECT_TRUE(sink.Events().empty());
}

TEST(SocketErrorText, FixedTexts) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {10022, "WSAEINVAL\tThe socket has not been bound with bind, or an unknown flag was specified, or MSG_OOB was "
              "specified for a socket with SO_OOBINLINE enabled or (for byte stream sockets only) len was zero or "
              "negative.\t"},
      {10053, " \tWSAECONNABORTED\tThe virtual circuit was terminated due to a time-out or other failure. The "
              "application should close the socket as it is no longer usable."},
      {10035, " WSAEWOULDBLOCK\tThe socket is marked as nonblocking and the receive operation would block.\t"},
      {10054, "WSAECONNRESET Connection dropped.."},
      {10093, "WSANOTINITIALISED: A successful WSAStartup call must occur before using this function."},
      {10040, " WSAEMSGSIZE\t\tThe message was too large to fit into the specified buffer and was truncated."},
      {0, ""},
      {10061, ""},
      {99999, ""},
  };
  for (const Case& c : cases) {
    ::WSASetLastError(c.code);
    EXPECT_EQ(c.text, GetSocketErrorText()) << c.code;
  }
}

TEST(ReceiveBufferTest, AppendAndConsume) {
  ReceiveBuffer buffer = {};
  auto content = [&] { return std::string(reinterpret_cast<char*>(buffer.m_pData) + buffer.m_nOffset, buffer.m_nLength); };
  ASSERT_TRUE(buffer.Append("abcde", 5));  // a block of exactly the bytes
  EXPECT_EQ(5u, buffer.m_nCapacity);
  buffer.ConsumeReceived(2);
  EXPECT_EQ(2u, buffer.m_nOffset);
  EXPECT_EQ("cde", content());
  ASSERT_TRUE(buffer.Append("fg", 2));  // fits once moved to the front
  EXPECT_EQ(5u, buffer.m_nCapacity);
  EXPECT_EQ(0u, buffer.m_nOffset);
  EXPECT_EQ("cdefg", content());
  buffer.ConsumeReceived(4);
  ASSERT_TRUE(buffer.Append("h", 1));  // fits behind the content
  EXPECT_EQ("gh", content());
  ASSERT_TRUE(buffer.Append("ijklmn", 6));  // a larger block
  EXPECT_EQ(8u, buffer.m_nCapacity);
  EXPECT_EQ("ghijklmn", content());
  buffer.ConsumeReceived(100);  // more than held: empty
  EXPECT_EQ(nullptr, buffer.m_pData);
  EXPECT_EQ(0u, buffer.m_nCapacity + buffer.m_nOffset + buffer.m_nLength);
  buffer.ConsumeReceived(1);  // nothing held: nothing happens
  EXPECT_EQ(nullptr, buffer.m_pData);
}
