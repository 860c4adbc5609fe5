// The socket layer on Windows: Winsock 2, started once on first use; sockets
// made non-blocking and not inheritable, so that an archiver started later
// holds none of them; select() for the waits, as it reports a failed
// connection attempt (in its exception set) on every Windows version. The
// reasons are worded as the POSIX build words them.
// Winsock 2 comes before windows.h, which would bring the old Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform/socket.h"
#include "platform/socket_address.h"

namespace {

// Pairs a Winsock code with its reason text. ReasonText walks the pairs in order, so with a
// repeated code the first entry wins.
struct Reason {
  int code;
  const char* text;
};
constexpr Reason kReasons[] = {
    {WSAEINTR, "Interrupted system call"},
    {WSAEBADF, "Bad file descriptor"},
    {WSAEACCES, "Permission denied"},
    {WSAEFAULT, "Bad address"},
    {WSAEINVAL, "Invalid argument"},
    {WSAEMFILE, "Too many open files"},
    {WSAEWOULDBLOCK, "Resource temporarily unavailable"},
    {WSAEINPROGRESS, "Operation now in progress"},
    {WSAEALREADY, "Operation already in progress"},
    {WSAENOTSOCK, "Socket operation on non-socket"},
    {WSAEMSGSIZE, "Message too long"},
    {WSAEADDRINUSE, "Address already in use"},
    {WSAEADDRNOTAVAIL, "Cannot assign requested address"},
    {WSAENETDOWN, "Network is down"},
    {WSAENETUNREACH, "Network is unreachable"},
    {WSAENETRESET, "Network dropped connection on reset"},
    {WSAECONNABORTED, "Software caused connection abort"},
    {WSAECONNRESET, "Connection reset by peer"},
    {WSAENOBUFS, "No buffer space available"},
    {WSAEISCONN, "Transport endpoint is already connected"},
    {WSAENOTCONN, "Transport endpoint is not connected"},
    {WSAESHUTDOWN, "Cannot send after transport endpoint shutdown"},
    {WSAETIMEDOUT, "Connection timed out"},
    {WSAECONNREFUSED, "Connection refused"},
    {WSAEHOSTDOWN, "Host is down"},
    {WSAEHOSTUNREACH, "No route to host"},
    {WSASYSNOTREADY, "Network subsystem is unavailable"},
    {WSAVERNOTSUPPORTED, "Windows Sockets 2.2 is not available"},
    {WSANOTINITIALISED, "Windows Sockets not started"},
};

// A linear search, so a reason is never empty. A code the table lacks, such as 12345, gives
// "Windows Sockets error 12345".
std::string ReasonText(int code) {
  for (const Reason& r : kReasons)
    if (r.code == code) return r.text;
  return "Windows Sockets error " + std::to_string(code);
}

// Every failure in this layer leaves as a NetworkError worded "<what>: <reason>".
[[noreturn]] void RaiseSystem(const std::string& what, int code) {
  throw NetworkError(what + ": " + ReasonText(code));
}

// The lambda runs once per process, on the first call, and its result is kept. A failed WSAStartup
// is therefore not retried, and every later call raises the same error again.
void StartWinsock() {
  static const int failure = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (failure != 0) RaiseSystem("Cannot start Windows Sockets", failure);
}

// Socket stores the handle as SocketHandle; this casts it back to Winsock's SOCKET for each call.
SOCKET Sock(const Socket& socket) { return static_cast<SOCKET>(socket.Handle()); }

// Non-blocking and not handed down to child processes.
void Prepare(SOCKET s) {
  // Clears inheritance for sockets that lack WSA_FLAG_NO_HANDLE_INHERIT: accepted ones and those
  // from the fallback in NewTcpSocket.
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  u_long nonBlocking = 1;
  // The socket is closed before raising, because the caller never receives it and could not close
  // it.
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    int code = WSAGetLastError();
    closesocket(s);
    RaiseSystem("Cannot make a socket non-blocking", code);
  }
}

// Makes an IPv4 TCP socket, starting Winsock first. If WSA_FLAG_NO_HANDLE_INHERIT is refused with
// WSAEINVAL, it retries without that flag; Prepare then clears inheritance and sets non-blocking
// mode in both cases.
Socket NewTcpSocket() {
  StartWinsock();
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL)  // a Windows before 7 SP1
    s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  if (s == INVALID_SOCKET) RaiseSystem("Cannot create a socket", WSAGetLastError());
  Prepare(s);
  return Socket(static_cast<SocketHandle>(s));
}

// send and recv take an int length, so a larger size is offered as INT_MAX bytes. For example, 3
// GiB goes out as 2147483647, and the caller sends the rest later, since SendSome reports how many
// bytes went.
int Chunk(size_t size) { return static_cast<int>(std::min<size_t>(size, INT_MAX)); }

}  // namespace

// An invalid handle is not closed. The handle is reset either way, so a second Close does nothing.
void Socket::Close() {
  if (Valid()) closesocket(Sock(*this));
  handle_ = kNoSocket;
}

// Begins a non-blocking connect and returns at once. The caller waits for writability with
// PollSockets, then reads the result with ConnectOutcome. The receive buffer size is set only when
// positive; otherwise the system default stays.
Socket StartConnect(const Endpoint& peer, const ConnectOptions& options) {
  Socket s = NewTcpSocket();
  if (options.receiveBufferBytes > 0)
    setsockopt(Sock(s), SOL_SOCKET, SO_RCVBUF,
               reinterpret_cast<const char*>(&options.receiveBufferBytes),
               sizeof options.receiveBufferBytes);
  // A nonzero options.from binds the local side to that address with port 0, so the system picks
  // the port.
  if (options.from != 0) {
    sockaddr_in from = ToAddress(Endpoint{options.from, 0});
    if (bind(Sock(s), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
      RaiseSystem("Cannot bind to " + FormatEndpoint(Endpoint{options.from, 0}), WSAGetLastError());
  }
  sockaddr_in a = ToAddress(peer);
  // A non-blocking connect fails with WSAEWOULDBLOCK while the attempt is under way; only other
  // codes are errors.
  if (connect(Sock(s), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK)
    RaiseSystem("Cannot connect to " + FormatEndpoint(peer), WSAGetLastError());
  return s;
}

// Reads SO_ERROR once PollSockets has reported the socket. An empty string means connected;
// otherwise it gives the reason, for example "Connection refused" for WSAECONNREFUSED. If
// getsockopt itself fails, its own error is reported.
std::string ConnectOutcome(const Socket& socket) {
  int code = 0;
  int size = sizeof code;
  if (getsockopt(Sock(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) != 0)
    code = WSAGetLastError();
  return code == 0 ? std::string() : ReasonText(code);
}

// Binds port 0 on `address`, so the system chooses the data port, which LocalEndpoint then
// reveals.
Socket ListenOn(uint32_t address, int backlog) {
  Socket s = NewTcpSocket();
  // No other program may bind the same port and take the connection meant
  // for us (Windows lets it unless the port is held exclusively).
  BOOL exclusive = TRUE;
  setsockopt(Sock(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
  sockaddr_in a = ToAddress(Endpoint{address, 0});
  if (bind(Sock(s), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    RaiseSystem("Cannot bind a data port on " + FormatEndpoint(Endpoint{address, 0}),
                WSAGetLastError());
  if (listen(Sock(s), backlog) != 0)
    RaiseSystem("Cannot listen on the data port", WSAGetLastError());
  return s;
}

// Gives an empty Socket when nothing is waiting, or when a connection was reset or aborted before
// it could be taken, so the caller polls again.
Socket AcceptWaiting(const Socket& listener) {
  SOCKET s = accept(Sock(listener), nullptr, nullptr);
  if (s != INVALID_SOCKET) {
    Prepare(s);
    return Socket(static_cast<SocketHandle>(s));
  }
  int code = WSAGetLastError();
  if (code == WSAEWOULDBLOCK || code == WSAEINTR || code == WSAECONNRESET ||
      code == WSAECONNABORTED)
    return Socket();
  RaiseSystem("Cannot accept the data connection", code);
}

// On a socket bound to port 0, this reads the port the system assigned.
Endpoint LocalEndpoint(const Socket& socket) {
  sockaddr_in a{};
  int size = sizeof a;
  if (getsockname(Sock(socket), reinterpret_cast<sockaddr*>(&a), &size) != 0)
    RaiseSystem("Cannot read the local address", WSAGetLastError());
  return FromAddress(a);
}

// Raises, for instance with WSAENOTCONN, on a socket that is not connected.
Endpoint PeerEndpoint(const Socket& socket) {
  sockaddr_in a{};
  int size = sizeof a;
  if (getpeername(Sock(socket), reinterpret_cast<sockaddr*>(&a), &size) != 0)
    RaiseSystem("Cannot read the peer address", WSAGetLastError());
  return FromAddress(a);
}

// Returns the number of bytes accepted, which may be less than size. A return of 0 means the send
// buffer is full and the caller should wait for writability.
size_t SendSome(const Socket& socket, const char* data, size_t size) {
  for (;;) {
    int n = send(Sock(socket), data, Chunk(size), 0);
    if (n >= 0) return static_cast<size_t>(n);
    int code = WSAGetLastError();
    if (code == WSAEINTR) continue;
    if (code == WSAEWOULDBLOCK) return 0;
    RaiseSystem("Connection lost while sending", code);
  }
}

// Here 0 is the peer's end of stream, so would-block is told apart as -1, unlike in SendSome.
long ReceiveSome(const Socket& socket, char* data, size_t size) {
  for (;;) {
    int n = recv(Sock(socket), data, Chunk(size), 0);
    if (n >= 0) return static_cast<long>(n);
    int code = WSAGetLastError();
    if (code == WSAEINTR) continue;
    if (code == WSAEWOULDBLOCK) return -1;
    RaiseSystem("Connection lost while receiving", code);
  }
}

// Ends only the sending direction after the queued data; receiving still works.
void ShutdownSending(const Socket& socket) {
  if (shutdown(Sock(socket), SD_SEND) != 0)
    RaiseSystem("Cannot close the data stream", WSAGetLastError());
}

// Linger on with a zero timeout makes closesocket drop unsent data and reset the connection
// instead of closing it gracefully.
void ResetConnection(Socket& socket) {
  if (!socket.Valid()) return;
  linger immediately{1, 0};
  setsockopt(Sock(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&immediately),
             sizeof immediately);
  socket.Close();
}

// Sets each entry's ready flag from one select call. A negative timeout counts as 0, so the call
// never blocks without bound, and more than FD_SETSIZE entries cannot fit an fd_set.
void PollSockets(std::vector<PollEntry>& entries, int timeoutMs) {
  if (timeoutMs < 0) timeoutMs = 0;
  if (entries.size() > FD_SETSIZE) RaiseSystem("Cannot wait on the network", WSAEINVAL);
  // Winsock's select rejects three empty sets with WSAEINVAL, so an empty list only sleeps for the
  // timeout.
  if (entries.empty()) {
    Sleep(static_cast<DWORD>(timeoutMs));
    return;
  }
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  for (const PollEntry& e : entries) {
    if (e.forWriting) {
      FD_SET(Sock(*e.socket), &writable);
      FD_SET(Sock(*e.socket), &failed);  // a failed connection attempt shows here
    } else {
      FD_SET(Sock(*e.socket), &readable);
    }
  }
  // Converts milliseconds to a timeval: 2500 ms becomes 2 s and 500000 µs.
  timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  // Winsock ignores select's first argument.
  int n = select(0, &readable, &writable, &failed, &wait);
  if (n == SOCKET_ERROR) RaiseSystem("Cannot wait on the network", WSAGetLastError());
  // On a timeout n is 0 and every entry is not ready. For writing, the failed set counts too, so a
  // refused connect wakes the caller, who learns why through ConnectOutcome.
  for (PollEntry& e : entries) {
    SOCKET s = Sock(*e.socket);
    e.ready = n > 0 && (e.forWriting ? FD_ISSET(s, &writable) || FD_ISSET(s, &failed)
                                     : FD_ISSET(s, &readable) != 0);
  }
}
