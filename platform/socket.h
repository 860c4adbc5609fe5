// The system's only contact with the host's sockets: IPv4 TCP sockets,
// always non-blocking and never inherited by child processes, and one wait
// over several of them. A Socket owns its handle and closes it when
// destroyed. Calls that fail raise NetworkError naming the call and the
// reason, in the same English words on every host; sends and receives report
// "would block" instead of waiting. One implementation per host
// (socket_posix.cpp, socket_windows.cpp, their address conversion shared in
// socket_address.h); the Windows one starts Winsock 2 once, on first use,
// for the rest of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"

// A connection that cannot be made, is refused or is lost.
class NetworkError : public Error {
 public:
  using Error::Error;
};

// An IPv4 address and port, both in host byte order.
struct Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
};

using SocketHandle = uintptr_t;
inline constexpr SocketHandle kNoSocket = ~SocketHandle{0};

class Socket {
 public:
  Socket() = default;
  explicit Socket(SocketHandle handle) : handle_(handle) {}
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  bool Valid() const { return handle_ != kNoSocket; }
  SocketHandle Handle() const { return handle_; }
  void Close();

 private:
  SocketHandle handle_ = kNoSocket;
};

// "a.b.c.d" (four decimal numbers up to 255, no leading zeros) to an
// address; false for any other text.
bool ParseIpv4(const std::string& text, uint32_t& address);
std::string FormatEndpoint(const Endpoint& endpoint);

// How a connection is made; the defaults suit every product use. Tests set
// the others to show a peer's faults.
struct ConnectOptions {
  uint32_t from = 0;           // local address to connect from; 0: the system's choice
  int receiveBufferBytes = 0;  // 0: the system's default
};

// Starts connecting; the socket becomes writable when the attempt ends, and
// ConnectOutcome then tells how it ended (empty text: connected).
Socket StartConnect(const Endpoint& peer, const ConnectOptions& options = {});
std::string ConnectOutcome(const Socket& socket);

// Listens on the given address at a port the system chooses.
Socket ListenOn(uint32_t address, int backlog = 1);
// A waiting connection, or an invalid Socket when none is waiting yet.
Socket AcceptWaiting(const Socket& listener);

Endpoint LocalEndpoint(const Socket& socket);
Endpoint PeerEndpoint(const Socket& socket);

// Bytes sent (> 0), 0 when the send would block; raises when the peer is gone.
size_t SendSome(const Socket& socket, const char* data, size_t size);
// Bytes read (> 0), 0 at the peer's end of stream, -1 when it would block;
// raises on a reset or another failure.
long ReceiveSome(const Socket& socket, char* data, size_t size);
// Ends our direction of the stream (the peer reads end of file).
void ShutdownSending(const Socket& socket);
// Closes with a reset, so that the peer cannot take what it got for the end.
void ResetConnection(Socket& socket);

struct PollEntry {
  const Socket* socket = nullptr;
  bool forWriting = false;
  bool ready = false;  // set by PollSockets: readable/writable, or failed
};
// Waits at most timeoutMs for any entry to become ready.
void PollSockets(std::vector<PollEntry>& entries, int timeoutMs);
