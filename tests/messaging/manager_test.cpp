// The network manager with its clients against real loopback peers: ids, sending,
// observers, the send-work thread, Close, and bad input from a peer.

#include "tests/messaging/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <string>

#include "common/ScopedLock.h"
#include "messaging/CNetWorkClient.h"
#include "messaging/CNetWorkManager.h"
#include "messaging/CPacket.h"
#include "tests/messaging/ProcessThreads.h"
#include "tests/messaging/RecordingObserver.h"
#include "tests/messaging/WinsockSession.h"

namespace {

const char kHost[] = "127.0.0.1";
const std::string kSendWorkText = "0123456789abcdefghijklmnopqrstuvwxyz";

// The manager's protected state, for what the tests check and for the send-work
// client, which nothing in the library assigns.
class TestManager : public CNetWorkManager {
 public:
  size_t ClientCount() {
    ScopedLock lock(m_csClients.GetSection());
    return m_clients.size();
  }
  void UseForSendWork(int id) {
    ScopedLock lock(m_csClients.GetSection());
    m_pSendWorkClient = m_clients.count(id) ? m_clients[id] : nullptr;
  }
};

std::string Doc(const std::string& n) { return "{\"body\":{\"n\":\"" + n + "\"},\"head\":null}\n"; }

class NetWorkManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_winsock.Started());
    ASSERT_EQ(1, m_manager.Initialize());
    m_baseThreads = ProcessThreads::Count();
  }
  void TearDown() override {
    if (!m_closed) m_manager.Close();
  }
  void Close() {
    m_manager.Close();
    m_closed = true;
  }

  WinsockSession m_winsock;
  TestManager m_manager;
  bool m_closed = false;
  int m_baseThreads = 0;
};

}  // namespace

TEST_F(NetWorkManagerTest, IdRules) {
  LoopbackPeer first;
  LoopbackPeer second;
  EXPECT_EQ(0, m_manager.StartNetWork(1, kHost, first.Port()));
  ASSERT_TRUE(first.Accept());
  EXPECT_EQ(0, m_manager.StartNetWork(1, kHost, second.Port()));  // the first client stays
  EXPECT_FALSE(second.Accept(300));
  EXPECT_EQ(0, m_manager.StartNetWork(2, kHost, 0));
  EXPECT_EQ(0, m_manager.StartNetWork(3, "", first.Port()));
  EXPECT_EQ(0, m_manager.StartNetWork(4, nullptr, first.Port()));
  EXPECT_EQ(1u, m_manager.ClientCount());

  CPacket packet;
  packet.AddHeaderKey("a", "x");
  packet.AddBodyKey("c", true);
  packet.AddBodyKey("b", 7);
  EXPECT_EQ(0, m_manager.SendPacket(&packet, 2));
  EXPECT_EQ(1, m_manager.SendPacket(&packet, 1));
  const std::string expected = "{\"body\":{\"b\":7,\"c\":true},\"head\":{\"a\":\"x\"}}\n";
  EXPECT_TRUE(first.WaitReceived(expected.size()));
  first.Drain(100);
  EXPECT_EQ(expected, first.Received());  // exactly the text: no zero, no prefix
}

TEST_F(NetWorkManagerTest, ClientWithoutConnection) {
  unsigned short port = 0;
  {
    LoopbackPeer gone;  // nobody listens on its port once it is gone
    port = gone.Port();
  }
  EXPECT_EQ(0, m_manager.StartNetWork(5, kHost, port));
  EXPECT_EQ(1u, m_manager.ClientCount());
  CPacket packet;
  EXPECT_EQ(0, m_manager.SendPacket(&packet, 5));
  RecordingObserver observer;
  m_manager.AttachModule(&observer, 5);
  m_manager.DetachModule(&observer, 5);
  m_manager.AttachModule(&observer, 77);  // no such id: nothing happens
  EXPECT_EQ(0, m_manager.StartNetWork(5, kHost, port));
  EXPECT_EQ(1u, m_manager.ClientCount());
}

TEST_F(NetWorkManagerTest, ObserversAttachedTwiceGetEachPacketTwice) {
  LoopbackPeer peer;
  m_manager.StartNetWork(1, kHost, peer.Port());
  ASSERT_TRUE(peer.Accept());
  RecordingObserver twice;
  RecordingObserver once;
  m_manager.AttachModule(&twice, 1);
  m_manager.AttachModule(&once, 1);
  m_manager.AttachModule(&twice, 1);

  ASSERT_TRUE(peer.Send(Doc("1")));
  ASSERT_TRUE(once.WaitForCount(1));
  ASSERT_TRUE(twice.WaitForCount(2));
  EXPECT_EQ(Doc("1"), twice.Texts()[0]);
  EXPECT_EQ(Doc("1"), twice.Texts()[1]);

  m_manager.DetachModule(&twice, 1);
  ASSERT_TRUE(peer.Send("not json at all\n"));
  ASSERT_TRUE(once.WaitForCount(2));
  ASSERT_TRUE(twice.WaitForCount(3));
  // A text that does not parse still reaches the observers.
  EXPECT_EQ("{\"body\":null,\"head\":null}\n", once.Texts()[1]);
  m_manager.DetachModule(&twice, 1);
  m_manager.DetachModule(&twice, 1);  // none left: nothing happens
  ASSERT_TRUE(peer.Send(Doc("3")));
  ASSERT_TRUE(once.WaitForCount(3));
  EXPECT_EQ(3u, twice.Count());
}

TEST_F(NetWorkManagerTest, SeveralDocumentsInOneReadGiveOnePacketEach) {
  LoopbackPeer peer;
  m_manager.StartNetWork(1, kHost, peer.Port());
  ASSERT_TRUE(peer.Accept());
  RecordingObserver observer;
  m_manager.AttachModule(&observer, 1);
  ASSERT_TRUE(peer.Send(Doc("a") + Doc("b")));
  ASSERT_TRUE(observer.WaitForCount(2));
  EXPECT_EQ(Doc("a"), observer.Texts()[0]);
  EXPECT_EQ(Doc("b"), observer.Texts()[1]);
  // Without a line feed the read goes out whole.
  ASSERT_TRUE(peer.Send("{\"body\":{\"n\":\"c\"}}"));
  ASSERT_TRUE(observer.WaitForCount(3));
  EXPECT_EQ(Doc("c"), observer.Texts()[2]);
}

TEST_F(NetWorkManagerTest, PeerCloseThenSendPacketConnectsAgain) {
  LoopbackPeer peer;
  m_manager.StartNetWork(1, kHost, peer.Port());
  ASSERT_TRUE(peer.Accept());
  peer.CloseConnection();
  CPacket packet;
  packet.AddBodyKey("again", true);
  // The close reaches the connection's receive thread at its own pace; a send before
  // that goes to the old socket.
  bool accepted = false;
  for (int attempt = 0; attempt < 50 && !accepted; ++attempt) {
    m_manager.SendPacket(&packet, 1);
    accepted = peer.Accept(100);
  }
  ASSERT_TRUE(accepted);
  EXPECT_EQ(1, m_manager.SendPacket(&packet, 1));
  const std::string text = "{\"body\":{\"again\":true},\"head\":null}\n";
  EXPECT_TRUE(peer.WaitReceived(text.size()));
  EXPECT_EQ(text, peer.Received().substr(0, text.size()));
}

TEST_F(NetWorkManagerTest, SendWorkThreadSendsTheTextUntilClose) {
  LoopbackPeer peer;
  m_manager.StartNetWork(1, kHost, peer.Port());
  ASSERT_TRUE(peer.Accept());
  const int withConnection = ProcessThreads::Count();
  EXPECT_EQ(1, m_manager.StartSendWorkThread());  // no send-work client: nothing starts
  EXPECT_EQ(withConnection, ProcessThreads::Count());

  m_manager.UseForSendWork(1);
  const DWORD start = ::GetTickCount();
  EXPECT_EQ(1, m_manager.StartSendWorkThread());
  EXPECT_EQ(1, m_manager.StartSendWorkThread());  // still one thread
  EXPECT_EQ(withConnection + 1, ProcessThreads::Count());
  ASSERT_TRUE(peer.WaitReceived(5 * kSendWorkText.size()));
  const DWORD spent = ::GetTickCount() - start;
  std::printf("send-work thread: 5 texts in %lu ms\n", static_cast<unsigned long>(spent));
  const std::string received = peer.Received();
  for (size_t i = 0; i + kSendWorkText.size() <= received.size(); i += kSendWorkText.size()) {
    ASSERT_EQ(kSendWorkText, received.substr(i, kSendWorkText.size())) << i;
  }
  Close();
  EXPECT_TRUE(peer.WaitClosedByOther());
  EXPECT_EQ(0u, peer.Received().size() % kSendWorkText.size());
  EXPECT_LE(ProcessThreads::WaitAtMost(m_baseThreads), m_baseThreads);
}

TEST_F(NetWorkManagerTest, CloseEndsEveryThread) {
  LoopbackPeer peers[3];
  for (int id = 0; id < 3; ++id) {
    m_manager.StartNetWork(id, kHost, peers[id].Port());
    ASSERT_TRUE(peers[id].Accept());
  }
  m_manager.UseForSendWork(2);
  m_manager.StartSendWorkThread();
  EXPECT_GE(ProcessThreads::Count(), m_baseThreads + 4);
  Close();
  EXPECT_EQ(0u, m_manager.ClientCount());
  for (LoopbackPeer& peer : peers) EXPECT_TRUE(peer.WaitClosedByOther());
  EXPECT_LE(ProcessThreads::WaitAtMost(m_baseThreads), m_baseThreads);
  // The send-work client went with its client.
  EXPECT_EQ(1, m_manager.StartSendWorkThread());
  EXPECT_LE(ProcessThreads::WaitAtMost(m_baseThreads), m_baseThreads);
}

TEST_F(NetWorkManagerTest, CloseWaitsForAnObserverThatIsStillBusy) {
  LoopbackPeer peer;
  m_manager.StartNetWork(1, kHost, peer.Port());
  ASSERT_TRUE(peer.Accept());
  RecordingObserver slow;
  std::atomic<bool> finished{false};
  slow.action = [&](CPacket*) {
    ::Sleep(1000);
    finished = true;
  };
  m_manager.AttachModule(&slow, 1);
  ASSERT_TRUE(peer.Send(Doc("slow")));
  ASSERT_TRUE(slow.WaitForCount(1));
  Close();  // while the observer sleeps inside the receive thread
  EXPECT_TRUE(finished);
  EXPECT_LE(ProcessThreads::WaitAtMost(m_baseThreads), m_baseThreads);
}

TEST_F(NetWorkManagerTest, ObserverClosingTheLibraryFromItsCallback) {
  LoopbackPeer peer;
  LoopbackPeer other;
  m_manager.StartNetWork(1, kHost, peer.Port());
  m_manager.StartNetWork(2, kHost, other.Port());
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(other.Accept());
  RecordingObserver closer;
  RecordingObserver after;  // attached behind the closer: detached by Close, not called
  closer.action = [this](CPacket*) { m_manager.Close(); };
  m_manager.AttachModule(&closer, 1);
  m_manager.AttachModule(&after, 1);
  m_closed = true;
  ASSERT_TRUE(peer.Send(Doc("bye") + Doc("never")));
  ASSERT_TRUE(closer.WaitForCount(1));
  EXPECT_TRUE(peer.WaitClosedByOther());
  EXPECT_TRUE(other.WaitClosedByOther());
  EXPECT_LE(ProcessThreads::WaitAtMost(m_baseThreads), m_baseThreads);
  EXPECT_EQ(1u, closer.Count());
  EXPECT_EQ(0u, after.Count());
  // That Close ended the session that Initialize began; begin one for TearDown's sake.
  ASSERT_EQ(1, m_manager.Initialize());
  m_closed = false;
}

TEST_F(NetWorkManagerTest, BadInputFromThePeer) {
  LoopbackPeer peer;
  m_manager.StartNetWork(1, kHost, peer.Port());
  ASSERT_TRUE(peer.Accept());
  RecordingObserver observer;
  m_manager.AttachModule(&observer, 1);

  std::string noise(64 * 1024, '\0');
  uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  ASSERT_TRUE(peer.Send(noise));
  ASSERT_TRUE(peer.Send("\n" + std::string(8191, '[') + "\n"));
  ASSERT_TRUE(peer.Send(std::string(4000, '{') + "\n"));
  const std::string invalidUtf8 = "{\"body\":{\"s\":\"\xff\xfe\xc3\x28\xed\xa0\x80\"},\"head\":null}\n";
  ASSERT_TRUE(peer.Send(invalidUtf8));
  std::string flood;
  for (int i = 0; i < 20000; ++i) flood += Doc(std::to_string(i));
  ASSERT_TRUE(peer.Send(flood));
  ASSERT_TRUE(peer.Send(Doc("end")));

  ASSERT_TRUE(observer.WaitForText(Doc("end"), 60000));
  EXPECT_TRUE(observer.WaitForText(invalidUtf8));  // bytes pass through unchanged
  EXPECT_GT(observer.Count(), 20000u);

  // The connection still works both ways.
  CPacket packet;
  packet.AddBodyKey("alive", true);
  EXPECT_EQ(1, m_manager.SendPacket(&packet, 1));
  peer.Drain(100);
  EXPECT_NE(std::string::npos, peer.Received().find("{\"body\":{\"alive\":true},\"head\":null}\n"));
}
