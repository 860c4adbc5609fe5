/*
 * Exercises the socket layer over loopback, starting with address parsing and formatting. Most
 * tests then build a connected pair through ListenOn, StartConnect and AcceptWaiting, and check
 * sending, receiving, would-block, refusal, reset, inheritance by children, the bound local
 * address and polling several sockets. WaitFor polls in short slices, so a stuck test fails after
 * kPatienceMs instead of hanging.
 */
#include "platform/socket.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#endif

#include <string>
#include <vector>

namespace {

constexpr uint32_t kLoopback = 0x7F000001;  // 127.0.0.1
constexpr int kPatienceMs = 5000;

// True when a Windows build runs under wine, whose sockets differ from
// Windows' in a few details.
bool UnderWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

TEST(Ipv4, ParsesOnlyFourDecimalNumbersUpTo255) {
  const struct {
    const char* text;
    bool valid;
    uint32_t address;
  } cases[] = {
      {"127.0.0.1", true, 0x7F000001},
      {"10.1.2.3", true, 0x0A010203},
      {"255.255.255.255", true, 0xFFFFFFFF},
      {"0.0.0.0", true, 0},
      {"256.0.0.1", false, 0},
      {"1.2.3", false, 0},
      {"1.2.3.4.5", false, 0},
      {"01.2.3.4", false, 0},  // a leading zero reads as octal elsewhere
      {"1.2.3.4 ", false, 0},
      {" 1.2.3.4", false, 0},
      {"1..3.4", false, 0},
      {"1.2.3.", false, 0},
      {"1.2.3.0004", false, 0},
      {"-1.2.3.4", false, 0},
      {"localhost", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    // Starts from a value no case expects, so a refused text that still wrote the address gets
    // caught.
    uint32_t address = 12345;
    EXPECT_EQ(ParseIpv4(c.text, address), c.valid) << c.text;
    EXPECT_EQ(address, c.valid ? c.address : 12345u) << c.text << ": untouched when refused";
  }
  EXPECT_EQ(FormatEndpoint(Endpoint{0x0A010203, 21}), "10.1.2.3:21");
  EXPECT_EQ(FormatEndpoint(Endpoint{0xFFFFFFFF, 65535}), "255.255.255.255:65535");
}

// Whether a child process started now would get the socket.
bool Inherited(const Socket& socket) {
#ifdef _WIN32
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(socket.Handle()), &flags));
  return (flags & HANDLE_FLAG_INHERIT) != 0;
#else
  // Without FD_CLOEXEC the descriptor survives an exec into a child.
  int flags = fcntl(static_cast<int>(socket.Handle()), F_GETFD);
  EXPECT_GE(flags, 0);
  return (flags & FD_CLOEXEC) == 0;
#endif
}

// Waits until `socket` is ready; false after kPatienceMs.
bool WaitFor(const Socket& socket, bool forWriting) {
  // Polls in 50 ms slices, at most 100 of them across kPatienceMs.
  for (int waited = 0; waited < kPatienceMs; waited += 50) {
    std::vector<PollEntry> entries{{&socket, forWriting}};
    PollSockets(entries, 50);
    if (entries[0].ready) return true;
  }
  return false;
}

struct Pair {
  Socket client;
  Socket server;
};

Pair Connected(const ConnectOptions& options = {}) {
  // The listener is closed on return, but the accepted and connecting sockets live on in the pair.
  Socket listener = ListenOn(kLoopback, 4);
  Pair pair;
  pair.client = StartConnect(LocalEndpoint(listener), options);
  // The listener turns readable when the connection arrives, so AcceptWaiting finds it.
  EXPECT_TRUE(WaitFor(listener, false));
  pair.server = AcceptWaiting(listener);
  EXPECT_TRUE(pair.server.Valid());
  // The client turns writable once its connect ends, and an empty ConnectOutcome means success.
  EXPECT_TRUE(WaitFor(pair.client, true));
  EXPECT_EQ(ConnectOutcome(pair.client), "");
  return pair;
}

std::string ReceiveAll(const Socket& socket) {
  std::string bytes;
  char buffer[4096];
  while (WaitFor(socket, false)) {
    long n = ReceiveSome(socket, buffer, sizeof buffer);
    // 0 means end of stream; -1, would block, simply waits again.
    if (n == 0) return bytes;
    if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
  }
  ADD_FAILURE() << "no end of stream";
  return bytes;
}

TEST(Socket, CarriesBytesBothWaysWithoutBlocking) {
  Pair pair = Connected();
  EXPECT_EQ(PeerEndpoint(pair.server).address, kLoopback);
  EXPECT_EQ(PeerEndpoint(pair.server).port, LocalEndpoint(pair.client).port);

  char buffer[16];
  EXPECT_EQ(ReceiveSome(pair.server, buffer, sizeof buffer), -1) << "nothing sent yet: would block";
  // Nobody connects to this fresh listener, so AcceptWaiting returns at once with an invalid
  // Socket.
  EXPECT_EQ(AcceptWaiting(ListenOn(kLoopback)).Valid(), false) << "nobody connecting";

  // The explicit length 14 keeps the embedded NUL and the bytes after it.
  std::string bytes("line\r\n\0\xFF\x1A end", 14);
  EXPECT_EQ(SendSome(pair.client, bytes.data(), bytes.size()), bytes.size());
  // Shutting down the client's sending side lets the server's ReceiveAll reach end of stream.
  ShutdownSending(pair.client);
  EXPECT_TRUE(ReceiveAll(pair.server) == bytes);

  EXPECT_EQ(SendSome(pair.server, "220 ok\r\n", 8), 8u);
  pair.server.Close();
  EXPECT_EQ(ReceiveAll(pair.client), "220 ok\r\n");
}

TEST(Socket, ReportsAFullPeerAsWouldBlock) {
  Pair pair = Connected({0, 16 * 1024});
  std::string piece(64 * 1024, 'x');
  size_t total = 0;
  // The count of sends is capped, so a peer that never fills cannot loop forever.
  for (int i = 0; i < 10000; ++i) {
    size_t sent = SendSome(pair.client, piece.data(), piece.size());
    if (sent == 0) break;
    total += sent;
  }
  EXPECT_EQ(SendSome(pair.client, piece.data(), piece.size()), 0u) << "after " << total << " bytes";
  std::vector<PollEntry> entries{{&pair.client, true}};
  PollSockets(entries, 20);
  EXPECT_FALSE(entries[0].ready) << "the peer takes nothing: not writable";
}

TEST(Socket, NamesARefusedConnectionInTheSameWordsOnEveryHost) {
  Endpoint gone;  // nobody listens on a port that was just free
  {
    Socket listener = ListenOn(kLoopback);
    gone = LocalEndpoint(listener);
  }
  // The listener closed at the end of the block above, so its port is free and this connect is
  // refused.
  Socket refused = StartConnect(gone);
  ASSERT_TRUE(WaitFor(refused, true));
  EXPECT_EQ(ConnectOutcome(refused), "Connection refused");
}

TEST(Socket, ReportsAResetByThePeerAsLostInTheSameWordsOnEveryHost) {
  if (UnderWine()) GTEST_SKIP() << "wine reports a reset by the peer as a plain end of stream";
  Pair pair = Connected();
  // The reset also closes the server's socket, and the client sees the reset as readable.
  ResetConnection(pair.server);
  EXPECT_FALSE(pair.server.Valid());
  ASSERT_TRUE(WaitFor(pair.client, false));
  char buffer[16];
  try {
    long n = ReceiveSome(pair.client, buffer, sizeof buffer);
    ADD_FAILURE() << "a reset must raise, not return " << n;
  } catch (const NetworkError& e) {
    EXPECT_EQ(std::string(e.what()), "Connection lost while receiving: Connection reset by peer");
  }
}

TEST(Socket, NoSocketIsHandedDownToAChildProcess) {
  Socket listener = ListenOn(kLoopback);
  Pair pair = Connected();
  EXPECT_FALSE(Inherited(listener)) << "listening";
  EXPECT_FALSE(Inherited(pair.client)) << "connecting";
  EXPECT_FALSE(Inherited(pair.server)) << "accepted";
}

TEST(Socket, ConnectsFromTheAddressAsked) {
  Pair pair = Connected({0x7F000002, 0});  // 127.0.0.2
  EXPECT_EQ(PeerEndpoint(pair.server).address, 0x7F000002u);
}

TEST(Socket, WaitsOnSeveralAndMarksOnlyTheReady) {
  Pair quiet = Connected();
  Pair talking = Connected();
  EXPECT_EQ(SendSome(talking.server, "x", 1), 1u);
  // Waits until the byte has arrived, so the single poll below cannot miss it.
  ASSERT_TRUE(WaitFor(talking.client, false));
  std::vector<PollEntry> entries{{&quiet.client, false}, {&talking.client, false}};
  PollSockets(entries, 100);
  EXPECT_FALSE(entries[0].ready);
  EXPECT_TRUE(entries[1].ready);
}

}  // namespace
