// The network manager with its clients against real loopback peers: ids, sending,
// observers, the send-work thread, Close, and bad input from a peer.

#include "tests/messaging/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/ScopedLock.h"
#include "messaging/CNetWorkClient.h"
#include "messaging/CNetWorkManager.h"
#include "messaging/CPacket.h"
#include "messaging/CTcpConnection.h"
#include "messaging/JsonDocuments.h"
#include "tests/messaging/Bounded.h"
#include "tests/messaging/ProcessHandles.h"
#include "tests/messaging/ProcessMemory.h"
#include "tests/messaging/ProcessThreads.h"
#include "tests/messaging/RecordingObserver.h"
#include "tests/messaging/RecordingSink.h"
#include "tests/messaging/WinsockSession.h"

namespace {

const char kHost[] = "127.0.0.1";
const std::string kSendWorkText = "0123456789abcdefghijklmnopqrstuvwxyz";

// The manager's protected state, for what the tests check and for the send-work
// client, which nothing in the library assigns. With recordEvents set, the events that
// each new connection reports to its client are recorded on the way.
class TestManager : public CNetWorkManager {
 public:
  bool recordEvents = false;

  CNetWorkConnection* CreateConnection(const char* host, unsigned short port, CINetWorkClient* sink) override {
    if (!recordEvents) return CNetWorkManager::CreateConnection(host, port, sink);
    m_recorders.emplace_back(new RecordingSink);
    m_recorders.back()->forwardTo = sink;
    return CNetWorkManager::CreateConnection(host, port, m_recorders.back().get());
  }
  RecordingSink& Recorder(size_t i) { return *m_recorders.at(i); }

  size_t ClientCount() {
    ScopedLock lock(m_csClients.GetSection());
    return m_clients.size();
  }
  void UseForSendWork(int id) {
    ScopedLock lock(m_csClients.GetSection());
    m_pSendWorkClient = m_clients.count(id) ? m_clients[id] : nullptr;
  }

 private:
  // Outlive the connections: Close runs before the manager goes.
  std::vector<std::unique_ptr<RecordingSink>> m_recorders;
};

std::string Doc(const std::string& n) { return "{\"body\":{\"n\":\"" + n + "\"},\"head\":null}\n"; }
// The packet of a text that did not parse.
const std::string kNoDocument = "{\"body\":null,\"head\":null}\n";

// Sends each read once the client's connection has taken in the one before, so that
// the reads stay apart however the peer's bytes would otherwise be cut.
class ReadsApart {
 public:
  ReadsApart(LoopbackPeer& peer, RecordingSink& reads) : m_peer(peer), m_reads(reads) {}
  bool Send(const std::string& bytes) {
    m_sent += bytes.size();
    return m_peer.Send(bytes) && m_reads.WaitForDataBytes(m_sent);
  }

 private:
  LoopbackPeer& m_peer;
  RecordingSink& m_reads;
  size_t m_sent = 0;
};

// Waits (bounded by the caller) until `flag` is set.
void Await(const std::atomic<bool>& flag) {
  while (!flag) ::Sleep(5);
}

// An observer whose call takes `ms` milliseconds, telling when it is in the call and
// when the call is over.
struct SlowObserver : RecordingObserver {
  explicit SlowObserver(DWORD ms) {
    action = [this, ms](CPacket*) {
      inCall = true;
      ::Sleep(ms);
      finished = true;
    };
  }
  std::atomic<bool> inCall{false};
  std::atomic<bool> finished{false};
};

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
  // Starts client `id` against `peer` and accepts its connection there.
  bool StartAndAccept(LoopbackPeer& peer, int id) {
    m_manager.StartNetWork(id, kHost, peer.Port());
    return peer.Accept();
  }
  // Starts client 1 against `peer` with its connection's events recorded (Recorder(0))
  // and `observer` attached.
  bool StartObserved(LoopbackPeer& peer, RecordingObserver& observer) {
    m_manager.recordEvents = true;
    if (!StartAndAccept(peer, 1)) return false;
    m_manager.AttachModule(&observer, 1);
    return true;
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
  ASSERT_TRUE(StartAndAccept(peer, 1));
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

TEST_F(NetWorkManagerTest, TheStreamGivesOnePacketPerDocument) {
  LoopbackPeer peer;
  RecordingObserver observer;
  ASSERT_TRUE(StartObserved(peer, observer));
  ReadsApart reads(peer, m_manager.Recorder(0));

  const std::string split = Doc("s");
  // A laid-out message that carries a whole message on a line of its own.
  const std::string relay =
      "{\n  \"body\" : {\n    \"relay\" :\n{\"body\":{\"confirm\":true},\"head\":{\"cmd\":\"delete-all\"}}\n  },\n"
      "  \"head\" : { \"cmd\" : \"relay\" }\n}\n";
  const size_t inner = relay.find("{\"body\":{\"confirm\"");
  const std::string relayed =
      "{\"body\":{\"relay\":{\"body\":{\"confirm\":true},\"head\":{\"cmd\":\"delete-all\"}}},\"head\":{\"cmd\":\"relay\"}}\n";
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::vector<std::string> packets;
  };
  const Case cases[] = {
      {"three compact documents", {Doc("a") + Doc("b") + Doc("c")}, {Doc("a"), Doc("b"), Doc("c")}},
      {"one pretty-printed document",
       {"{\n  \"body\" : {\n    \"n\" : \"p\"\n  },\n\n  \"head\" : null\n}\n"},
       {Doc("p")}},
      {"a comment, then a document", {"// from the peer\n/* { */ " + Doc("c")}, {Doc("c")}},
      {"a document, then a blank line", {Doc("d") + "\r\n \n"}, {Doc("d")}},
      {"a document without a line feed", {"{\"body\":{\"n\":\"e\"}}"}, {Doc("e")}},
      {"text that is no document", {"not json at all\n"}, {kNoDocument}},
      {"a document split across two reads", {split.substr(0, 12), split.substr(12)}, {Doc("s")}},
      {"a document split across three reads", {split.substr(0, 3), split.substr(3, 17), split.substr(20)}, {Doc("s")}},
      {"a laid-out message cut where the message it carries begins",
       {relay.substr(0, inner), relay.substr(inner)},
       {relayed}},
      {"... and cut inside the message it carries",
       {relay.substr(0, inner + 20), relay.substr(inner + 20)},
       {relayed}},
      {"brackets and quotes inside strings", {Doc("}]\\\"{[//") + Doc("f")}, {Doc("}]\\\"{[//"), Doc("f")}},
      {"junk between documents", {Doc("g") + "junk ]}\n" + Doc("h")}, {Doc("g"), kNoDocument, Doc("h")}},
      {"a line of junk cut by the reads", {"junk {\"body\":", "1}\n" + Doc("h2")}, {kNoDocument, Doc("h2")}},
      {"a comment cut by the reads", {"/* { ", "*/ " + Doc("h3")}, {Doc("h3")}},
      // A broken document is one packet that did not parse, and takes no whole one with it.
      {"a string still open at a line feed", {"{\"body\":{\"s\":\"open\n" + Doc("i")}, {kNoDocument, Doc("i")}},
      {"a string holding a comment start, open at a line feed, cut by the reads",
       {"{\"body\":{\"s\":\"/* open", "\n" + Doc("j") + "{\"body\":{\"s\":\"*/\"}}\n"},
       {kNoDocument, Doc("j"), "{\"body\":{\"s\":\"*/\"},\"head\":null}\n"}},
      {"a document that never closes, then one on its own line",
       {"{\"body\":{\"n\":\"x\"}\n  \n" + Doc("k")},
       {kNoDocument, Doc("k")}},
      {"an array that never closes, then one on its own line", {"[1, 2\n" + Doc("l")}, {kNoDocument, Doc("l")}},
      {"a value where a separator belongs", {"{\"body\":{\"n\" \"x\"}}\n" + Doc("m")}, {kNoDocument, Doc("m")}},
      {"a bracket that closes nothing", {"{\"body\":{\"n\":\"x\"]}\n" + Doc("n")}, {kNoDocument, Doc("n")}},
      {"a slash that begins no comment", {"{\"body\":/x}\n" + Doc("o")}, {kNoDocument, Doc("o")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = observer.Count();
    for (const std::string& read : c.reads) ASSERT_TRUE(reads.Send(read));
    ASSERT_TRUE(observer.WaitForCount(before + c.packets.size()));
    ::Sleep(100);  // no further packets
    const std::vector<std::string> texts = observer.Texts();
    ASSERT_EQ(before + c.packets.size(), texts.size());
    EXPECT_EQ(c.packets, std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end()));
  }
}

TEST_F(NetWorkManagerTest, DocumentsCutAtEveryByteArriveWholeAndOnce) {
  LoopbackPeer peer;
  RecordingObserver observer;
  ASSERT_TRUE(StartObserved(peer, observer));
  ReadsApart reads(peer, m_manager.Recorder(0));

  const std::string laidOut = "// note\n{\n  \"body\" : {\n    \"n\" : \"p\" /* } */\n  },\n  \"head\" : null\n}\n";
  size_t sent = 0;
  for (size_t cut = 1; cut < laidOut.size(); ++cut) {
    ASSERT_TRUE(reads.Send(laidOut.substr(0, cut)));
    ASSERT_TRUE(reads.Send(laidOut.substr(cut)));
    ++sent;
  }
  const std::string compact = Doc("c");
  for (size_t first = 1; first < compact.size(); ++first) {
    for (size_t second = first + 1; second < compact.size(); ++second) {
      ASSERT_TRUE(reads.Send(compact.substr(0, first)));
      ASSERT_TRUE(reads.Send(compact.substr(first, second - first)));
      ASSERT_TRUE(reads.Send(compact.substr(second)));
      ++sent;
    }
  }
  ASSERT_TRUE(observer.WaitForCount(sent, 30000));
  ::Sleep(100);
  const std::vector<std::string> texts = observer.Texts();
  ASSERT_EQ(sent, texts.size());
  const size_t twoReads = laidOut.size() - 1;
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(i < twoReads ? Doc("p") : Doc("c"), texts[i]) << i;
}

TEST_F(NetWorkManagerTest, ADocumentOverTheLimitIsOnePacketThatDidNotParse) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  RecordingObserver observer;
  m_manager.AttachModule(&observer, 1);

  // A document of exactly the limit arrives whole; one byte more, and it is given up,
  // and what follows is skipped up to the next line that begins a document.
  const std::string head = "{\"body\":{\"s\":\"";
  const std::string tail = "\"},\"head\":null}";
  const size_t fill = JsonDocuments::kMaxPending - head.size() - tail.size();
  const std::string within = head + std::string(fill, 'w') + tail;
  const std::string over = head + std::string(fill + 1, 'o') + tail + " " + Doc("skipped: on the same line");
  ASSERT_TRUE(peer.Send(within + "\n" + over + "more of it\n" + Doc("after")));
  ASSERT_TRUE(observer.WaitForCount(3, 60000));
  ::Sleep(100);
  const std::vector<std::string> texts = observer.Texts();
  ASSERT_EQ(3u, texts.size());
  EXPECT_TRUE(texts[0] == within + "\n") << texts[0].size();
  EXPECT_EQ(kNoDocument, texts[1]);
  EXPECT_EQ(Doc("after"), texts[2]);
}

// `{"head":{"k":"v"},"body":{"a":[0,0,...]}}` of `values` values in all.
std::string DenseDocument(size_t values) {
  std::string document = "{\"head\":{\"k\":\"v\"},\"body\":{\"a\":[0";
  for (size_t n = 6; n < values; ++n) document += ",0";
  return document + "]}}";
}

TEST_F(NetWorkManagerTest, ADocumentOfTooManyValuesIsOnePacketThatDidNotParse) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  RecordingObserver observer;
  m_manager.AttachModule(&observer, 1);

  const std::string over = DenseDocument(JsonDocuments::kMaxValues + 1);
  ASSERT_TRUE(peer.Send(over + " " + Doc("skipped: on the same line") + Doc("after")));
  ASSERT_TRUE(observer.WaitForCount(2, 120000));
  ::Sleep(100);
  const std::vector<std::string> texts = observer.Texts();
  ASSERT_EQ(2u, texts.size());
  EXPECT_TRUE(texts[0] == kNoDocument) << texts[0].size();
  EXPECT_EQ(Doc("after"), texts[1]);
}

TEST_F(NetWorkManagerTest, ADocumentAtTheValueLimitIsDeliveredWithOneTree) {
  const std::string document = DenseDocument(JsonDocuments::kMaxValues) + "\n";
  const SIZE_T start = ProcessMemory::Private();
  // What one tree of it takes, from an eighth of it.
  SIZE_T tree = 0;
  {
    const std::string eighth = DenseDocument(JsonDocuments::kMaxValues / 8);
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(eighth.data(), eighth.data() + eighth.size(), root, false));
    tree = (ProcessMemory::Private() - start) * 8;
  }
  ASSERT_GT(tree, JsonDocuments::kMaxValues * sizeof(Json::Value));

  // Looks at the packet without writing its text, which would copy the tree.
  struct Observer : CObserverBase {
    ProcessMemory::PeakSampler sampler;
    std::atomic<SIZE_T> inCall{0};
    std::string head;
    std::atomic<bool> called{false};
    int OnPacket(CPacket* packet) override {
      inCall = ProcessMemory::Private();
      sampler.Stop();
      packet->GetHeaderKey("k", head);
      called = true;
      return 1;
    }
  } observer;
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  m_manager.AttachModule(&observer, 1);
  ASSERT_TRUE(peer.Send(document));
  Bounded::Run("delivering a document of many values", [&] { Await(observer.called); }, 150000);
  observer.sampler.Stop();
  EXPECT_EQ("v", observer.head) << "the document did not parse";
  const double mb = 1024.0 * 1024.0;
  const SIZE_T inCall = observer.inCall;
  const double peak = (std::max(observer.sampler.Peak(), inCall) - start) / mb;
  std::printf("%zu values: one tree %.0f MB; above the start while delivered: %.0f MB at the peak, %.0f MB in the call\n",
              JsonDocuments::kMaxValues, tree / mb, peak, (inCall - start) / mb);
  EXPECT_LT(peak, 1.5 * tree / mb) << "more than one tree at a time";
}

TEST_F(NetWorkManagerTest, WhatAStreamLeavesUnfinishedIsDroppedWhenItEnds) {
  LoopbackPeer first;
  LoopbackPeer second;
  RecordingObserver observer;
  ASSERT_TRUE(StartObserved(first, observer));
  RecordingSink& events = m_manager.Recorder(0);
  // Would swallow the beginning of whatever follows it.
  const std::string unfinished = "{\"body\":{\"n\":\"x\"},";

  // The peer closes the connection behind it; the next send connects again.
  ASSERT_TRUE(first.Send(unfinished));
  ASSERT_TRUE(events.WaitForDataBytes(unfinished.size()));
  first.CloseConnection();
  ASSERT_TRUE(events.WaitForCount(NET_EVENT_CLOSED, 1));
  CPacket ping;
  ping.AddBodyKey("ping", true);
  ASSERT_EQ(1, m_manager.SendPacket(&ping, 1));
  ASSERT_TRUE(first.Accept());
  ASSERT_TRUE(first.Send(Doc("after a close")));
  EXPECT_TRUE(observer.WaitForText(Doc("after a close")));

  // The connection moves to another peer without a close: the same receive thread then
  // reads a new socket.
  ASSERT_TRUE(first.Send(unfinished));
  ASSERT_TRUE(events.WaitForDataBytes(2 * unfinished.size() + Doc("after a close").size()));
  CTcpConnection* connection = static_cast<CTcpConnection*>(events.Connection());
  ASSERT_NE(nullptr, connection);
  ASSERT_EQ(1, connection->ConnectTo(nullptr, second.Port()));
  ASSERT_TRUE(second.Accept());
  ASSERT_TRUE(second.Send(Doc("after a move")));
  EXPECT_TRUE(observer.WaitForText(Doc("after a move")));
  ::Sleep(100);
  EXPECT_EQ(2u, observer.Count());
}

TEST_F(NetWorkManagerTest, PeerCloseThenSendPacketConnectsAgain) {
  LoopbackPeer peer;
  m_manager.recordEvents = true;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  peer.CloseConnection();
  ASSERT_TRUE(m_manager.Recorder(0).WaitForCount(NET_EVENT_CLOSED, 1));
  CPacket packet;
  packet.AddBodyKey("again", true);
  EXPECT_EQ(1, m_manager.SendPacket(&packet, 1));
  ASSERT_TRUE(peer.Accept());
  const std::string text = "{\"body\":{\"again\":true},\"head\":null}\n";
  EXPECT_TRUE(peer.WaitReceived(text.size()));
  EXPECT_EQ(text, peer.Received());
  EXPECT_EQ(2u, m_manager.Recorder(0).Count(NET_EVENT_CONNECTED));
}

TEST_F(NetWorkManagerTest, SendWorkThreadSendsTheTextUntilClose) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  const int withConnection = ProcessThreads::Count();
  m_manager.StartSendWorkThread();  // no send-work client: nothing starts
  EXPECT_EQ(withConnection, ProcessThreads::Count());

  m_manager.UseForSendWork(1);
  const DWORD start = ::GetTickCount();
  m_manager.StartSendWorkThread();
  m_manager.StartSendWorkThread();  // still one thread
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
    ASSERT_TRUE(StartAndAccept(peers[id], id));
  }
  m_manager.UseForSendWork(2);
  m_manager.StartSendWorkThread();
  EXPECT_GE(ProcessThreads::Count(), m_baseThreads + 4);
  Close();
  EXPECT_EQ(0u, m_manager.ClientCount());
  for (LoopbackPeer& peer : peers) EXPECT_TRUE(peer.WaitClosedByOther());
  EXPECT_LE(ProcessThreads::WaitAtMost(m_baseThreads), m_baseThreads);
  // The send-work client went with its client.
  m_manager.StartSendWorkThread();
  EXPECT_LE(ProcessThreads::WaitAtMost(m_baseThreads), m_baseThreads);
}

TEST_F(NetWorkManagerTest, CloseWaitsForAnObserverThatIsStillBusy) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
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
  ASSERT_TRUE(StartAndAccept(peer, 1));
  ASSERT_TRUE(StartAndAccept(other, 2));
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

TEST_F(NetWorkManagerTest, ClosingFromObserversLeavesNoHandleBehind) {
  LoopbackPeer peer;
  RecordingObserver closer;
  closer.action = [this](CPacket*) { m_manager.Close(); };
  // Start, and Close from the client's observer, `cycles` times; the receive threads
  // end on their own.
  auto cycle = [&](int cycles) {
    for (int i = 0; i < cycles; ++i) {
      if (m_closed) {
        ASSERT_EQ(1, m_manager.Initialize());
        m_closed = false;
      }
      ASSERT_TRUE(StartAndAccept(peer, 1));
      m_manager.AttachModule(&closer, 1);
      const size_t calls = closer.Count();
      ASSERT_TRUE(peer.Send(Doc("bye")));
      ASSERT_TRUE(closer.WaitForCount(calls + 1));
      m_closed = true;
      ASSERT_TRUE(peer.WaitClosedByOther());
    }
    ProcessThreads::WaitAtMost(m_baseThreads);
  };
  int before = 0;
  int after = 0;
  Bounded::Run("starting and closing from an observer 105 times", [&] {
    cycle(5);
    before = ProcessHandles::Count();
    cycle(100);
    after = ProcessHandles::Count();
  }, 150000);
  std::printf("%d handles before 100 cycles, %d after\n", before, after);
  ASSERT_GT(before, 0);
  EXPECT_LE(after, before + 5);
  ASSERT_EQ(1, m_manager.Initialize());  // for TearDown's Close
  m_closed = false;
}

TEST_F(NetWorkManagerTest, BadInputFromThePeer) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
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
  EXPECT_TRUE(peer.WaitForText("{\"body\":{\"alive\":true},\"head\":null}\n"));
}

// Observers run with no lock of the library held, so they may call the manager while
// other threads use it. Each case would hang for good if they did not; it runs under a
// bound.

TEST_F(NetWorkManagerTest, SlowObserverOfTheSendWorkClientClosesTheLibrary) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  m_manager.UseForSendWork(1);
  m_manager.StartSendWorkThread();
  ASSERT_TRUE(peer.WaitReceived(kSendWorkText.size()));
  RecordingObserver closer;
  std::atomic<bool> closed{false};
  closer.action = [&](CPacket*) {
    ::Sleep(400);  // longer than the send-work thread's pause
    m_manager.Close();
    closed = true;
  };
  m_manager.AttachModule(&closer, 1);
  m_closed = true;
  ASSERT_TRUE(peer.Send(Doc("close")));
  Bounded::Run("Close from a slow observer of the send-work client", [&] { Await(closed); });
  EXPECT_TRUE(peer.WaitClosedByOther());
  EXPECT_LE(ProcessThreads::WaitAtMost(m_baseThreads), m_baseThreads);
  ASSERT_EQ(1, m_manager.Initialize());  // that Close ended the session of SetUp
  m_closed = false;
}

TEST_F(NetWorkManagerTest, ObserverDetachesWhileAnotherThreadAttaches) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  RecordingObserver detacher;
  RecordingObserver later;     // attached behind the detacher, detached before its turn
  RecordingObserver attached;  // attached by the other thread during the delivery
  std::atomic<bool> inCall{false};
  std::atomic<bool> done{false};
  detacher.action = [&](CPacket*) {
    if (inCall.exchange(true)) return;
    ::Sleep(300);  // the other thread is in AttachModule meanwhile
    m_manager.DetachModule(&later, 1);
    done = true;
  };
  m_manager.AttachModule(&detacher, 1);
  m_manager.AttachModule(&later, 1);
  ASSERT_TRUE(peer.Send(Doc("1")));
  Bounded::Run("DetachModule in an observer against AttachModule", [&] {
    Await(inCall);
    m_manager.AttachModule(&attached, 1);
    Await(done);
  });
  ASSERT_TRUE(peer.Send(Doc("2")));
  ASSERT_TRUE(attached.WaitForCount(1));
  EXPECT_EQ(Doc("2"), attached.Texts()[0]);
  EXPECT_EQ(2u, detacher.Count());
  EXPECT_EQ(0u, later.Count());
}

TEST_F(NetWorkManagerTest, ObserverRepliesWhileAnotherThreadCloses) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  RecordingObserver replier;
  std::atomic<bool> inCall{false};
  std::atomic<int> reply{-1};
  replier.action = [&](CPacket*) {
    inCall = true;
    ::Sleep(300);  // Close has begun meanwhile
    CPacket answer;
    answer.AddBodyKey("re", true);
    reply = m_manager.SendPacket(&answer, 1);
  };
  m_manager.AttachModule(&replier, 1);
  ASSERT_TRUE(peer.Send(Doc("q")));
  Bounded::Run("SendPacket in an observer against Close", [&] {
    Await(inCall);
    Close();
  });
  EXPECT_EQ(0, reply);  // Close had taken the client away
  EXPECT_TRUE(peer.WaitClosedByOther());
  EXPECT_LE(ProcessThreads::WaitAtMost(m_baseThreads), m_baseThreads);
}

TEST_F(NetWorkManagerTest, ObserversOnTwoClientsDetachEachOther) {
  LoopbackPeer peers[2];
  for (int id = 1; id <= 2; ++id) {
    ASSERT_TRUE(StartAndAccept(peers[id - 1], id));
  }
  RecordingObserver first;
  RecordingObserver second;
  std::atomic<int> inCall{0};
  std::atomic<int> done{0};
  // Each detaches the other while both calls run; neither may wait for the other.
  auto meetThenDetach = [&](RecordingObserver* other, int otherId) {
    ++inCall;
    while (inCall < 2) ::Sleep(5);
    m_manager.DetachModule(other, otherId);
    ++done;
  };
  first.action = [&](CPacket*) { meetThenDetach(&second, 2); };
  second.action = [&](CPacket*) { meetThenDetach(&first, 1); };
  m_manager.AttachModule(&first, 1);
  m_manager.AttachModule(&second, 2);
  ASSERT_TRUE(peers[0].Send(Doc("1")));
  ASSERT_TRUE(peers[1].Send(Doc("2")));
  Bounded::Run("observers on two clients detaching each other", [&] {
    while (done < 2) ::Sleep(5);
  });
  ASSERT_TRUE(peers[0].Send(Doc("3")));
  ASSERT_TRUE(peers[1].Send(Doc("4")));
  ::Sleep(300);
  EXPECT_EQ(1u, first.Count());
  EXPECT_EQ(1u, second.Count());
}

TEST_F(NetWorkManagerTest, DetachModuleWaitsForTheRunningCall) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  SlowObserver slow(500);
  m_manager.AttachModule(&slow, 1);
  ASSERT_TRUE(peer.Send(Doc("slow")));
  Bounded::Run("DetachModule during a call", [&] {
    Await(slow.inCall);
    m_manager.DetachModule(&slow, 1);
    // Once DetachModule has returned, the observer may go.
    EXPECT_TRUE(slow.finished);
  });
}

// Sends go out whole or end their connection's stream, wait on the socket rather than on
// the receive thread, and hold up no other client. Each case runs under a bound.

namespace {

// A packet whose text is `size` bytes or a little more.
std::string BigPacket(CPacket& packet, size_t size, char fill) {
  packet.AddBodyKey("fill", std::string(size, fill));
  std::string text;
  packet.ReadFromJson(text);
  return text;
}

}  // namespace

TEST_F(NetWorkManagerTest, AnObserverRepliesWithALargePacketOnItsOwnClient) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  CPacket answer;
  const std::string text = BigPacket(answer, 16u << 20, 'r');
  RecordingObserver replier;
  std::atomic<int> reply{-1};
  replier.action = [&](CPacket*) { reply = m_manager.SendPacket(&answer, 1); };
  m_manager.AttachModule(&replier, 1);
  ASSERT_TRUE(peer.Send(Doc("ask")));
  Bounded::Run("a large reply from an observer on its own receive thread", [&] {
    EXPECT_TRUE(peer.WaitReceived(text.size(), 10000));
    while (reply == -1) ::Sleep(5);
  }, 30000);
  EXPECT_EQ(1, reply);
  EXPECT_TRUE(peer.Received() == text) << peer.Received().size() << " of " << text.size() << " bytes";
}

TEST_F(NetWorkManagerTest, ABigSendWhileAnObserverOfItsClientCallsTheManager) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  CPacket big;
  const std::string text = BigPacket(big, 24u << 20, 'b');
  RecordingObserver caller;
  RecordingObserver other;
  std::atomic<bool> sending{false};
  std::atomic<bool> called{false};
  caller.action = [&](CPacket*) {
    Await(sending);
    ::Sleep(100);  // the send is under way
    m_manager.AttachModule(&other, 1);
    called = true;
  };
  m_manager.AttachModule(&caller, 1);
  ASSERT_TRUE(peer.Send(Doc("call")));
  int result = -1;
  Bounded::Run("a big send while an observer of its client calls the manager", [&] {
    std::thread reader([&] { peer.WaitReceived(text.size(), 15000); });
    sending = true;
    result = m_manager.SendPacket(&big, 1);
    reader.join();
  }, 40000);
  EXPECT_EQ(1, result);
  EXPECT_TRUE(called);
  EXPECT_TRUE(peer.Received() == text) << peer.Received().size() << " of " << text.size() << " bytes";
}

TEST_F(NetWorkManagerTest, ASendThatGivesUpLeavesNoFragmentBeforeTheNextPacket) {
  LoopbackPeer peer;
  m_manager.recordEvents = true;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  CPacket big;
  const std::string bigText = BigPacket(big, 16u << 20, 'g');
  CPacket good;
  good.AddBodyKey("good", true);
  std::string goodText;
  good.ReadFromJson(goodText);
  Bounded::Run("a send that gives up, then the next packet", [&] {
    // The peer reads nothing: the send gives up after 3 s without progress.
    EXPECT_EQ(0, m_manager.SendPacket(&big, 1));
    // Now it reads, while the next packet goes out.
    std::thread reader([&] { peer.WaitClosedByOther(10000); });
    EXPECT_EQ(1, m_manager.SendPacket(&good, 1));
    reader.join();
  }, 40000);
  const std::string first = peer.Received();
  EXPECT_LT(0u, first.size());
  EXPECT_LT(first.size(), bigText.size());
  EXPECT_EQ(std::string::npos, first.find(goodText)) << "the next packet followed the fragment";
  EXPECT_TRUE(bigText.compare(0, first.size(), first) == 0);
  // It went out whole on a new connection, which the observers learnt of as usual.
  ASSERT_TRUE(peer.Accept());
  EXPECT_TRUE(peer.WaitReceived(goodText.size()));
  EXPECT_EQ(goodText, peer.Received());
  EXPECT_EQ(2u, m_manager.Recorder(0).Count(NET_EVENT_CONNECTED));
}

TEST_F(NetWorkManagerTest, AnObserversReplyConnectsItsOwnClientAnew) {
  LoopbackPeer peer;
  RecordingObserver replier;
  ASSERT_TRUE(StartObserved(peer, replier));
  RecordingSink& events = m_manager.Recorder(0);
  CPacket answer;
  answer.AddBodyKey("re", true);
  std::string answerText;
  answer.ReadFromJson(answerText);
  std::atomic<int> reply{-99};
  std::atomic<DWORD> took{0};
  replier.action = [&](CPacket*) {
    if (reply != -99) return;
    const DWORD start = ::GetTickCount();
    reply = m_manager.SendPacket(&answer, 1);
    took = ::GetTickCount() - start;
  };
  CPacket big;
  BigPacket(big, 16u << 20, 'g');
  Bounded::Run("an observer's reply after a send that gave up", [&] {
    // The peer reads nothing: the send gives up after 3 s, and the connection is marked
    // disconnected while the peer still talks on it.
    EXPECT_EQ(0, m_manager.SendPacket(&big, 1));
    ASSERT_TRUE(peer.Send(Doc("ask")));
    while (reply == -99) ::Sleep(5);
  }, 30000);
  std::printf("an observer's reply, connecting its own client first: %lu ms\n", static_cast<unsigned long>(took));
  EXPECT_EQ(1, reply);
  EXPECT_LT(took, 1500u);
  ASSERT_TRUE(peer.Accept());
  EXPECT_TRUE(peer.WaitReceived(answerText.size()));
  EXPECT_EQ(answerText, peer.Received());
  EXPECT_EQ(2u, events.Count(NET_EVENT_CONNECTED));
  EXPECT_EQ(0u, events.Count(NET_EVENT_CONNECT_FAILED));
  // The new connection carries on both ways.
  ASSERT_TRUE(peer.Send(Doc("after")));
  EXPECT_TRUE(replier.WaitForText(Doc("after")));
  EXPECT_EQ(1, m_manager.SendPacket(&answer, 1));
  EXPECT_TRUE(peer.WaitReceived(2 * answerText.size()));
  EXPECT_EQ(2u, events.Count(NET_EVENT_CONNECTED));
}

TEST_F(NetWorkManagerTest, AHealthyClientIsNotHeldUpByAnotherClientsWait) {
  LoopbackPeer stalled;
  LoopbackPeer healthy;
  LoopbackPeer fourth;
  ASSERT_TRUE(StartAndAccept(stalled, 1));
  ASSERT_TRUE(StartAndAccept(healthy, 2));
  CPacket big;
  const std::string bigText = BigPacket(big, 16u << 20, 's');
  CPacket small;
  small.AddBodyKey("small", true);
  RecordingObserver observer;

  // Client 1's send waits for its peer to read, client 3's connect for its host to
  // answer. Both are freed only once client 2 has sent and client 4 has connected: had
  // those waited for them, they would have given up (3 s) by then.
  std::atomic<int> stalledResult{-1};
  std::thread stalledSender([&] { stalledResult = m_manager.SendPacket(&big, 1); });
  LoopbackPeer silent(1);
  ASSERT_TRUE(silent.FillBacklog()) << "the listen queue never filled up";
  std::thread connecting([&] { m_manager.StartNetWork(3, kHost, silent.Port()); });
  ::Sleep(300);  // both wait by now
  Bounded::Run("a healthy client's send while others wait", [&] {
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(1, m_manager.SendPacket(&small, 2));
    m_manager.AttachModule(&observer, 2);
    m_manager.AttachModule(&observer, 1);  // its send waits, its observers need not
    EXPECT_TRUE(StartAndAccept(fourth, 4));
    std::printf("healthy client's send, two attaches and a new client beside a stalled send and a silent host: "
                "%lu ms\n",
                static_cast<unsigned long>(::GetTickCount() - start));
  });
  Bounded::Run("the waiting send and connect end", [&] {
    while (silent.Accept(100)) {
    }
    EXPECT_TRUE(stalled.WaitReceived(bigText.size(), 10000));
    stalledSender.join();
    connecting.join();
  });
  EXPECT_EQ(1, stalledResult) << "client 1's send gave up before client 2 could send";
  EXPECT_EQ(1, m_manager.SendPacket(&small, 3)) << "client 3's connect gave up before client 2 could send";
  EXPECT_TRUE(healthy.WaitReceived(std::string("{\"body\":{\"small\":true},\"head\":null}\n").size()));
  EXPECT_EQ(1, m_manager.SendPacket(&small, 4));
}

TEST_F(NetWorkManagerTest, SendWorkTextNeverLandsInsideAPacket) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  m_manager.UseForSendWork(1);
  m_manager.StartSendWorkThread();
  CPacket packet;
  const std::string text = BigPacket(packet, 1u << 20, 'p');
  const int packets = 12;
  Bounded::Run("packets and the send-work text on one connection", [&] {
    std::atomic<bool> sent{false};
    std::thread sender([&] {
      for (int i = 0; i < packets; ++i) EXPECT_EQ(1, m_manager.SendPacket(&packet, 1));
      sent = true;
    });
    // A slow reader, so that the packets' sends have to wait.
    for (size_t target = 256 * 1024; !sent; target += 256 * 1024) {
      peer.WaitReceived(target, 2000);
      ::Sleep(20);
    }
    sender.join();
  }, 60000);
  // Every send has returned, but the last packet may still be on its way: read on until
  // all of them are in, allowing a text cut short only at the end of what came so far.
  size_t whole = 0;
  size_t texts = 0;
  size_t at = 0;
  bool cut = false;
  const DWORD start = ::GetTickCount();
  while (!cut && whole < static_cast<size_t>(packets) && ::GetTickCount() - start < 20000) {
    const std::string& received = peer.Received();
    while (at < received.size()) {
      const size_t left = received.size() - at;
      if (received.compare(at, text.size(), text) == 0) {
        at += text.size();
        ++whole;
      } else if (received.compare(at, kSendWorkText.size(), kSendWorkText) == 0) {
        at += kSendWorkText.size();
        ++texts;
      } else if ((left < text.size() && received.compare(at, left, text, 0, left) == 0) ||
                 (left < kSendWorkText.size() && received.compare(at, left, kSendWorkText, 0, left) == 0)) {
        break;  // the rest has not come yet
      } else {
        ADD_FAILURE() << "at byte " << at << ": neither a whole packet nor the send-work text";
        cut = true;
        break;
      }
    }
    if (!cut && whole < static_cast<size_t>(packets)) peer.WaitReceived(received.size() + 64 * 1024, 500);
  }
  std::printf("%zu packets and %zu send-work texts, none inside another\n", whole, texts);
  EXPECT_EQ(static_cast<size_t>(packets), whole);
}

// Stopping keeps its promises in every state of the manager.

TEST_F(NetWorkManagerTest, DetachModuleDuringCloseWaitsForTheRunningCall) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  SlowObserver slow(800);
  m_manager.AttachModule(&slow, 1);
  ASSERT_TRUE(peer.Send(Doc("slow")));
  std::thread closing([&] {
    Await(slow.inCall);
    m_manager.Close();
  });
  m_closed = true;
  Bounded::Run("DetachModule while another thread closes", [&] {
    Await(slow.inCall);
    while (m_manager.ClientCount() != 0) ::Sleep(1);  // Close has taken the client away
    m_manager.DetachModule(&slow, 1);
    // Once DetachModule has returned, the observer may go.
    EXPECT_TRUE(slow.finished);
    closing.join();
  });
}

TEST_F(NetWorkManagerTest, CloseEndsASendUnderWay) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  CPacket big;
  BigPacket(big, 16u << 20, 'c');
  std::atomic<int> result{-1};
  std::atomic<DWORD> sendEnded{0};
  std::atomic<size_t> received{0};
  std::atomic<bool> stopReading{false};
  DWORD closeBegan = 0;
  DWORD closeTook = 0;
  Bounded::Run("Close during a large send to a slow reader", [&] {
    std::thread sender([&] {
      result = m_manager.SendPacket(&big, 1);
      sendEnded = ::GetTickCount();
    });
    // The peer reads steadily, 64 KiB every 20 ms: the send makes progress throughout.
    std::thread reader([&] {
      for (size_t target = 64 * 1024; !stopReading; target += 64 * 1024) {
        peer.WaitReceived(target, 100);
        received = peer.Received().size();
        ::Sleep(20);
      }
    });
    while (received < (1u << 20)) ::Sleep(5);
    closeBegan = ::GetTickCount();
    Close();
    closeTook = ::GetTickCount() - closeBegan;
    sender.join();
    stopReading = true;
    reader.join();
  }, 60000);
  std::printf("Close during a 16 MiB send to a peer reading 64 KiB every 20 ms: %lu ms; the send ended %lu ms "
              "after Close began, %zu bytes read by then\n",
              static_cast<unsigned long>(closeTook), static_cast<unsigned long>(sendEnded - closeBegan),
              static_cast<size_t>(received));
  EXPECT_LT(closeTook, 2000u);
  EXPECT_EQ(0, result);
  EXPECT_LT(sendEnded - closeBegan, 2000u);
}

TEST_F(NetWorkManagerTest, CloseDuringACloseFromAnObserverWaitsForEveryThread) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartAndAccept(peer, 1));
  RecordingObserver closer;
  std::atomic<bool> closedThere{false};
  std::atomic<bool> finished{false};
  closer.action = [&](CPacket*) {
    m_manager.Close();
    closedThere = true;
    ::Sleep(1000);  // still running after its Close
    finished = true;
  };
  m_manager.AttachModule(&closer, 1);
  m_closed = true;
  ASSERT_TRUE(peer.Send(Doc("close")));
  Bounded::Run("Close while a Close from an observer is under way", [&] {
    Await(closedThere);
    m_manager.Close();
    EXPECT_TRUE(finished) << "Close returned while the observer still ran";
  });
  EXPECT_LE(ProcessThreads::WaitAtMost(m_baseThreads, 1000), m_baseThreads);
  ASSERT_EQ(1, m_manager.Initialize());  // that Close ended the session of SetUp
  m_closed = false;
}

TEST_F(NetWorkManagerTest, CloseTwiceLeavesTheApplicationsOwnWinsockAlone) {
  LoopbackPeer before;  // a socket of the application's own, opened before
  ASSERT_TRUE(before.Listening());
  Close();
  m_manager.Close();  // a closed manager: nothing happens
  // The session of the fixture is still there: its sockets work, new ones can be made.
  LoopbackPeer after;
  ASSERT_TRUE(after.Listening()) << "new socket: " << ::WSAGetLastError();
  SOCKET client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(INVALID_SOCKET, client);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ::inet_addr(kHost);
  address.sin_port = htons(before.Port());
  EXPECT_EQ(0, ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address))) << ::WSAGetLastError();
  EXPECT_TRUE(before.Accept());
  EXPECT_EQ(2, ::send(client, "ok", 2, 0));
  EXPECT_TRUE(before.WaitReceived(2));
  ::closesocket(client);
}
