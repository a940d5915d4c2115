// Packets per second through CNetWorkManager::SendPacket to a loopback sink that reads
// and discards, against a raw blocking send() loop of the same bytes to a second sink,
// rounds alternating; then the round-trip time of one packet echoed by a loopback peer;
// then a flood of laid-out documents that a peer sends in pieces of random sizes, so
// that reads cut them anywhere: documents per second, and received against sent; and the
// stream scanner alone on reads of compact documents and of nothing but brackets.
//   messaging_bench [packets per round] [rounds] [round trips] [flood documents]
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "messaging/CNetWorkManager.h"
#include "messaging/CObserverBase.h"
#include "messaging/CPacket.h"
#include "messaging/JsonDocuments.h"

namespace {

using bench::Median;

double Now() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER counter;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A socket listening on 127.0.0.1 at a port of the system's choice.
SOCKET ListenOnLoopback(unsigned short* port) {
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ::inet_addr("127.0.0.1");
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::listen(s, 8);
  int size = sizeof(address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  *port = ntohs(address.sin_port);
  return s;
}

// Listens on 127.0.0.1; one thread accepts connections and reads each to its end,
// discarding the bytes or echoing them.
class Server {
 public:
  explicit Server(bool echo) : m_echo(echo) {
    m_listen = ListenOnLoopback(&m_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~Server() {
    ::closesocket(m_listen);  // ends accept
    m_thread.join();
  }
  unsigned short Port() const { return m_port; }
  long long Bytes() const { return m_bytes; }

 private:
  void Run() {
    for (;;) {
      SOCKET s = ::accept(m_listen, NULL, NULL);
      if (s == INVALID_SOCKET) return;
      std::vector<char> buffer(256 * 1024);
      for (;;) {
        const int n = ::recv(s, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (n <= 0) break;
        m_bytes += n;
        if (m_echo && ::send(s, buffer.data(), n, 0) != n) break;
      }
      ::closesocket(s);
    }
  }

  bool m_echo;
  SOCKET m_listen = INVALID_SOCKET;
  unsigned short m_port = 0;
  std::atomic<long long> m_bytes{0};
  std::thread m_thread;
};

class Signal : public CObserverBase {
 public:
  Signal() : m_event(::CreateEventW(NULL, FALSE, FALSE, NULL)) {}
  ~Signal() override { ::CloseHandle(m_event); }
  int OnPacket(CPacket*) override {
    ::SetEvent(m_event);
    return 1;
  }
  bool Wait() { return ::WaitForSingleObject(m_event, 5000) == WAIT_OBJECT_0; }

 private:
  HANDLE m_event;
};

// Counts the packets of the flood that arrive whole, and the others.
class FloodCounter : public CObserverBase {
 public:
  int OnPacket(CPacket* packet) override {
    std::string cmd;
    if (packet->GetHeaderKey("cmd", cmd) == 1 && cmd == "flood") {
      ++whole;
    } else {
      ++other;
    }
    return 1;
  }
  std::atomic<long long> whole{0};
  std::atomic<long long> other{0};
};

// Accepts one connection and sends it `count` laid-out documents in pieces of random
// sizes, each piece with its own send().
class FloodServer {
 public:
  explicit FloodServer(int count) {
    m_listen = ListenOnLoopback(&m_port);
    for (int i = 0; i < count; ++i) {
      char seq[16];
      std::snprintf(seq, sizeof(seq), "%06d", i);
      m_stream += "{\n   \"body\" : {\n      \"n\" : " + std::to_string(i) +
                  ",\n      \"path\" : \"C:\\\\Games\\\\Client\\\\cache\\\\{0001}\\\\entry.bin\",\n"
                  "      \"nested\" : {\n         \"list\" : [ 1, 2, { \"deep\" : \"}]\" } ]\n      }\n   },\n"
                  "   \"head\" : {\n      \"cmd\" : \"flood\",\n      \"seq\" : \"" +
                  seq + "\"\n   }\n}\n";
    }
  }
  ~FloodServer() {
    ::closesocket(m_listen);
    if (m_thread.joinable()) m_thread.join();
  }
  unsigned short Port() const { return m_port; }
  size_t Bytes() const { return m_stream.size(); }
  // Sends the documents to the connection that comes in, in its own thread, once Go.
  void Go() { m_go = true; }
  void Start() {
    m_thread = std::thread([this] {
      SOCKET s = ::accept(m_listen, NULL, NULL);
      if (s == INVALID_SOCKET) return;
      // The observer is attached once the client exists, after the connect.
      while (!m_go) ::Sleep(1);
      BOOL noDelay = TRUE;
      ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
      std::mt19937 random(12345);
      std::uniform_int_distribution<size_t> piece(1, 12000);
      size_t done = 0;
      while (done < m_stream.size()) {
        const size_t n = std::min(piece(random), m_stream.size() - done);
        size_t sent = 0;
        while (sent < n) {
          const int k = ::send(s, m_stream.data() + done + sent, static_cast<int>(n - sent), 0);
          if (k <= 0) break;
          sent += static_cast<size_t>(k);
        }
        if (sent < n) break;
        done += n;
      }
      // Lingers until the client has read everything.
      char byte;
      ::recv(s, &byte, 1, 0);
      ::closesocket(s);
    });
  }

 private:
  std::atomic<bool> m_go{false};
  SOCKET m_listen = INVALID_SOCKET;
  unsigned short m_port = 0;
  std::string m_stream;
  std::thread m_thread;
};

// Megabytes per second that the stream scanner takes in, fed `read` over and over.
double ScanRate(const std::string& read, size_t total) {
  JsonDocuments::Stream scanner;
  std::vector<JsonDocuments::Piece> pieces;
  const double start = Now();
  size_t done = 0;
  for (; done < total; done += read.size()) {
    scanner.Feed(read.data(), read.size(), pieces);
    pieces.clear();
  }
  return done / (Now() - start) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int packets = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const int trips = argc > 3 ? std::atoi(argv[3]) : 2000;
  const int floodDocuments = argc > 4 ? std::atoi(argv[4]) : 100000;

  CNetWorkManager manager;
  if (!manager.Initialize()) return 1;
  Server librarySink(false);
  Server rawSink(false);
  Server echo(true);
  manager.StartNetWork(1, "127.0.0.1", librarySink.Port());
  manager.StartNetWork(2, "127.0.0.1", echo.Port());

  CPacket packet;
  packet.AddHeaderKey("cmd", "cache.progress");
  packet.AddHeaderKey("seq", "000123");
  packet.AddBodyKey("path", std::string("C:\\Games\\Client\\cache\\0001\\entry.bin"));
  packet.AddBodyKey("bytes", 65536);
  packet.AddBodyKey("done", false);
  std::string text;
  packet.ReadFromJson(text);

  SOCKET raw = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ::inet_addr("127.0.0.1");
  address.sin_port = htons(rawSink.Port());
  if (::connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 1;

  std::vector<double> libraryRates;
  std::vector<double> rawRates;
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    double start = Now();
    for (int i = 0; i < packets; ++i) failures += manager.SendPacket(&packet, 1) == 1 ? 0 : 1;
    libraryRates.push_back(packets / (Now() - start));

    start = Now();
    for (int i = 0; i < packets; ++i) {
      size_t done = 0;
      while (done < text.size()) {
        const int n = ::send(raw, text.data() + done, static_cast<int>(text.size() - done), 0);
        if (n <= 0) return 1;
        done += static_cast<size_t>(n);
      }
    }
    rawRates.push_back(packets / (Now() - start));
  }
  ::closesocket(raw);

  Signal signal;
  manager.AttachModule(&signal, 2);
  std::vector<double> trip;
  for (int i = 0; i < trips; ++i) {
    const double start = Now();
    if (manager.SendPacket(&packet, 2) != 1 || !signal.Wait()) {
      ++failures;
      continue;
    }
    trip.push_back((Now() - start) * 1e6);
  }
  manager.DetachModule(&signal, 2);

  FloodServer flood(floodDocuments);
  FloodCounter counter;
  flood.Start();
  manager.StartNetWork(3, "127.0.0.1", flood.Port());
  manager.AttachModule(&counter, 3);
  const double floodStart = Now();
  flood.Go();
  double floodEnd = floodStart;
  long long seen = -1;
  // Done once every document has come, or nothing has come for 5 s.
  for (double quiet = Now(); Now() - quiet < 5.0; ::Sleep(1)) {
    const long long now = counter.whole + counter.other;
    if (now != seen) {
      seen = now;
      quiet = floodEnd = Now();
    }
    if (counter.whole >= floodDocuments) break;
  }
  manager.DetachModule(&counter, 3);
  manager.Close();

  const double library = Median(libraryRates);
  const double bare = Median(rawRates);
  std::printf("packet: %zu bytes, %d packets per round, %d rounds\n", text.size(), packets, rounds);
  std::printf("SendPacket: %.0f packets/s (median)\n", library);
  std::printf("raw send loop: %.0f packets/s (median)\n", bare);
  std::printf("ratio SendPacket/raw: %.2fx (target >= 0.8x)\n", library / bare);
  if (!trip.empty()) {
    std::printf("round trip (SendPacket -> echo -> OnPacket): median %.1f us, min %.1f us over %zu trips\n",
                Median(trip), *std::min_element(trip.begin(), trip.end()), trip.size());
  }
  std::printf("failed sends or trips: %d\n", failures);
  const long long received = counter.whole;
  std::printf("laid-out flood in pieces of 1-12000 bytes: %d documents (%zu bytes), %.0f documents/s, "
              "received %lld of %d whole, %lld other packets\n",
              floodDocuments, flood.Bytes(), received / (floodEnd - floodStart), received, floodDocuments,
              static_cast<long long>(counter.other));
  std::string compact;
  while (compact.size() + text.size() <= 8191) compact += text;
  const double compactRate = ScanRate(compact, 64u << 20);
  const double objectsRate = ScanRate(std::string(8190, '{') + "\n", 64u << 20);
  const double arraysRate = ScanRate(std::string(8190, '[') + "\n", 64u << 20);
  std::printf("stream scanner, 64 MB in reads of up to 8191 bytes: compact documents %.0f MB/s, "
              "'{' x 8190 + line feed %.0f MB/s (%.2fx), '[' x 8190 + line feed %.0f MB/s (%.2fx)\n",
              compactRate, objectsRate, compactRate / objectsRate, arraysRate, compactRate / arraysRate);
  return failures == 0 && received == floodDocuments && counter.other == 0 ? 0 : 1;
}
