// The socket layer on POSIX: BSD sockets opened non-blocking and
// close-on-exec, poll(2) for the waits, strerror for the reasons.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/socket.h"
#include "platform/socket_address.h"

namespace {

[[noreturn]] void RaiseSystem(const std::string& what, int code) {
  throw NetworkError(what + ": " + std::strerror(code));
}

int Fd(const Socket& socket) { return static_cast<int>(socket.Handle()); }

Socket NewTcpSocket() {
  // Both flags are set in the creating call itself, so there is no moment when a child started
  // from another thread could receive the socket.
  int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (handle < 0) RaiseSystem("Cannot create a socket", errno);
  return Socket(static_cast<SocketHandle>(handle));
}

}  // namespace

void Socket::Close() {
  // The handle is cleared after closing, so a later Close or the destructor never closes it twice.
  if (Valid()) ::close(Fd(*this));
  handle_ = kNoSocket;
}

Socket StartConnect(const Endpoint& peer, const ConnectOptions& options) {
  Socket s = NewTcpSocket();
  if (options.receiveBufferBytes > 0)
    ::setsockopt(Fd(s), SOL_SOCKET, SO_RCVBUF, &options.receiveBufferBytes,
                 sizeof options.receiveBufferBytes);
  // Port 0 lets the system pick the local port; only the address is fixed.
  if (options.from != 0) {
    sockaddr_in from = ToAddress(Endpoint{options.from, 0});
    if (::bind(Fd(s), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
      RaiseSystem("Cannot bind to " + FormatEndpoint(Endpoint{options.from, 0}), errno);
  }
  sockaddr_in a = ToAddress(peer);
  // A non-blocking connect normally fails with EINPROGRESS; the real result arrives later through
  // ConnectOutcome.
  if (::connect(Fd(s), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS)
    RaiseSystem("Cannot connect to " + FormatEndpoint(peer), errno);
  return s;
}

std::string ConnectOutcome(const Socket& socket) {
  int code = 0;
  socklen_t size = sizeof code;
  // SO_ERROR holds the attempt's failure code, or 0 when connected; if it cannot be read,
  // getsockopt's own failure is reported instead.
  if (::getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &code, &size) != 0) code = errno;
  return code == 0 ? std::string() : std::string(std::strerror(code));
}

Socket ListenOn(uint32_t address, int backlog) {
  Socket s = NewTcpSocket();
  sockaddr_in a = ToAddress(Endpoint{address, 0});
  if (::bind(Fd(s), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    RaiseSystem("Cannot bind a data port on " + FormatEndpoint(Endpoint{address, 0}), errno);
  if (::listen(Fd(s), backlog) != 0) RaiseSystem("Cannot listen on the data port", errno);
  return s;
}

Socket AcceptWaiting(const Socket& listener) {
  int handle = ::accept4(Fd(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (handle >= 0) return Socket(static_cast<SocketHandle>(handle));
  // These all read as nobody waiting and return an invalid Socket: no connection pending, an
  // interrupted call, or a connection the peer dropped before it was accepted.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
    return Socket();
  RaiseSystem("Cannot accept the data connection", errno);
}

Endpoint LocalEndpoint(const Socket& socket) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (::getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&a), &size) != 0)
    RaiseSystem("Cannot read the local address", errno);
  return FromAddress(a);
}

Endpoint PeerEndpoint(const Socket& socket) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (::getpeername(Fd(socket), reinterpret_cast<sockaddr*>(&a), &size) != 0)
    RaiseSystem("Cannot read the peer address", errno);
  return FromAddress(a);
}

size_t SendSome(const Socket& socket, const char* data, size_t size) {
  for (;;) {
    // With MSG_NOSIGNAL, a send to a closed peer returns an error, raised below, instead of
    // signalling SIGPIPE to the process.
    ssize_t n = ::send(Fd(socket), data, size, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    RaiseSystem("Connection lost while sending", errno);
  }
}

long ReceiveSome(const Socket& socket, char* data, size_t size) {
  for (;;) {
    ssize_t n = ::recv(Fd(socket), data, size, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    // Would-block returns -1 so it stays distinct from 0, which recv returns at the peer's end of
    // stream.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
    RaiseSystem("Connection lost while receiving", errno);
  }
}

void ShutdownSending(const Socket& socket) {
  if (::shutdown(Fd(socket), SHUT_WR) != 0) RaiseSystem("Cannot close the data stream", errno);
}

void ResetConnection(Socket& socket) {
  if (!socket.Valid()) return;
  // Lingering on with a zero timeout makes close send a reset and drop any unsent data.
  linger immediately{1, 0};
  ::setsockopt(Fd(socket), SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
  socket.Close();
}

void PollSockets(std::vector<PollEntry>& entries, int timeoutMs) {
  std::vector<pollfd> fds;
  for (const PollEntry& e : entries)
    fds.push_back(pollfd{Fd(*e.socket), static_cast<short>(e.forWriting ? POLLOUT : POLLIN), 0});
  // A negative timeout becomes 0, so this call never waits without end.
  int n = ::poll(fds.data(), fds.size(), timeoutMs < 0 ? 0 : timeoutMs);
  if (n < 0 && errno != EINTR) RaiseSystem("Cannot wait on the network", errno);
  // After an interruption n is negative, so every entry reads not ready. revents also reports
  // errors and hang-ups that were not asked for, so a failed socket reads as ready.
  for (size_t i = 0; i < entries.size(); ++i) entries[i].ready = n > 0 && fds[i].revents != 0;
}
