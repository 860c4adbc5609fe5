/*
 * Uploads files over FTP in active mode, and connects, logs in, changes the directory and sets the
 * transfer type, waiting on sockets in slices of at most kSliceMs so OnWait keeps running while it
 * blocks. Each public operation holds the Busy guard, so starting a second one meanwhile, for
 * instance from OnWait, throws. Commands travel through SendCommand and ReadReply; a failure in
 * either drops the control connection, so the next Connect starts afresh. Store runs the upload:
 * PORT, STOR, accept the server's data connection from its own address, send the pieces,
 * half-close, wait for the server's close, then read the completion reply.
 */
#include "ftp/ftp_client.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "ftp/ftp_error.h"

namespace {

constexpr int kSliceMs = 25;               // OnWait runs at least this often while waiting
constexpr size_t kPieceBytes = 64 * 1024;  // the file travels in pieces of this size
constexpr int kDefaultTimeOutMs = 5000;

struct ModeCommand {
  int mode;
  const char* command;
};
// Mode numbers the caller passes; Mode throws for any number not listed here.
constexpr ModeCommand kModes[] = {{1, "TYPE A"}, {2, "TYPE I"}, {3, "TYPE L 8"}};

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The command's verb: what errors name (so "PASS" never shows its argument).
std::string Verb(const std::string& command) { return command.substr(0, command.find(' ')); }

// For example address 0x7F000001 and port 50000 give "PORT 127,0,0,1,195,80", since 50000 >> 8 is
// 195 and 50000 & 255 is 80.
std::string PortCommand(const Endpoint& e) {
  std::string text = "PORT ";
  for (int shift = 24; shift >= 0; shift -= 8)
    text += std::to_string((e.address >> shift) & 255) + ",";
  return text + std::to_string(e.port >> 8) + "," + std::to_string(e.port & 255);
}

bool ComesFrom(const Socket& data, uint32_t address) {
  try {
    return PeerEndpoint(data).address == address;
  } catch (const FtpError&) {
    return false;  // already gone
  }
}

}  // namespace

// Sets the flag on entry and clears it on exit. When the flag is already set, the constructor
// throws, so no destructor runs and the outer operation keeps the flag.
struct FtpClient::Busy {
  explicit Busy(bool& flag) : flag_(flag) {
    if (flag_) throw FtpError("The FTP client is busy with another operation");
    flag_ = true;
  }
  ~Busy() { flag_ = false; }
  bool& flag_;
};

// A TimeOut of zero or below means 5000 ms.
int FtpClient::WaitLimit() const { return TimeOut > 0 ? TimeOut : kDefaultTimeOutMs; }

void FtpClient::RequireConnected() const {
  if (!Connected()) throw FtpError("Not Connected");
}

void FtpClient::Drop() {
  control_.Close();
  // A fresh reader, so a partial reply left from the old connection is never joined to the new
  // one's bytes.
  replies_ = ReplyReader();
}

// Each poll waits at most kSliceMs; with 60 ms left the slices are 25, 25 and 10, and past the
// deadline one zero-length poll still runs. OnWait runs between slices.
bool FtpClient::WaitReady(const Socket& socket, bool forWriting, long long deadlineMs) {
  for (;;) {
    long long left = deadlineMs - NowMs();
    std::vector<PollEntry> entries{{&socket, forWriting}};
    PollSockets(entries, static_cast<int>(std::clamp<long long>(left, 0, kSliceMs)));
    if (entries[0].ready) return true;
    if (NowMs() >= deadlineMs) return false;
    if (OnWait) OnWait();
  }
}

void FtpClient::SendAll(const Socket& socket, const char* data, size_t size,
                        const std::string& what) {
  long long deadline = NowMs() + WaitLimit();
  while (size > 0) {
    size_t sent = 0;
    try {
      sent = SendSome(socket, data, size);
    } catch (const FtpError& e) {
      throw FtpError(what + ": " + e.what());
    }
    if (sent > 0) {
      data += sent;
      size -= sent;
      // The deadline is renewed after each progress, so the limit bounds a stall, not the whole
      // transfer.
      deadline = NowMs() + WaitLimit();
    } else if (!WaitReady(socket, true, deadline)) {
      throw FtpError("Timed out after " + std::to_string(WaitLimit()) + " ms " + what +
                     ": the server takes nothing more");
    }
  }
}

void FtpClient::SendCommand(const std::string& command) {
  // A line break would let the argument form a second command. The error names only the verb.
  if (command.find_first_of("\r\n") != std::string::npos)
    throw FtpError("The argument of " + Verb(command) + " holds a line break");
  std::string line = command + "\r\n";
  try {
    SendAll(control_, line.data(), line.size(), "sending " + Verb(command));
  } catch (const FtpError&) {
    // Part of the line may already be sent, so the connection is out of step and is dropped.
    Drop();
    throw;
  }
}

Reply FtpClient::ReadReply(const std::string& awaited) {
  // One deadline covers the whole reply; it is not renewed as bytes arrive.
  long long deadline = NowMs() + WaitLimit();
  try {
    for (;;) {
      // Replies already buffered from an earlier read are returned before any waiting.
      if (auto reply = replies_.Next()) return *reply;
      if (!WaitReady(control_, false, deadline))
        throw FtpError("Timed out after " + std::to_string(WaitLimit()) + " ms waiting for " +
                       awaited);
      char buffer[4096];
      long n = 0;
      try {
        n = ReceiveSome(control_, buffer, sizeof buffer);
      } catch (const FtpError& e) {
        throw FtpError(std::string(e.what()) + " (waiting for " + awaited + ")");
      }
      // Zero bytes means the server closed the connection.
      if (n == 0) throw FtpError("The server closed the connection before " + awaited);
      if (n > 0) replies_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
  } catch (const FtpError&) {
    Drop();
    throw;
  }
}

Reply FtpClient::Exchange(const std::string& command) {
  SendCommand(command);
  return ReadReply("the reply to " + Verb(command));
}

void FtpClient::ExpectCompletion(const std::string& command) {
  Reply reply = Exchange(command);
  ReplyKind kind = ClassifyReply(reply);
  if (kind == ReplyKind::Completion) return;
  // A 1xx reply announces a further one; dropping keeps that reply from being taken for the answer
  // to a later command.
  if (kind == ReplyKind::Preliminary) Drop();  // a further reply would follow: out of step
  throw FtpError(reply.FirstLine());
}

void FtpClient::Connect() {
  Busy busy(busy_);
  // An intact idle connection is kept; a broken one is dropped and remade.
  if (Connected() && !IdleConnectionBroken()) return;
  Drop();
  uint32_t address = 0;
  if (!ParseIpv4(Host, address)) throw FtpError("Host \"" + Host + "\" is not an IPv4 address");
  if (Port < 1 || Port > 65535) throw FtpError("Port " + std::to_string(Port) + " is out of range");
  Endpoint peer{address, static_cast<uint16_t>(Port)};
  Socket socket = StartConnect(peer);
  // The connect finishes in the background; writable means it ended, and an empty ConnectOutcome
  // means it succeeded.
  if (!WaitReady(socket, true, NowMs() + WaitLimit()))
    throw FtpError("Timed out after " + std::to_string(WaitLimit()) + " ms connecting to " +
                   FormatEndpoint(peer));
  std::string outcome = ConnectOutcome(socket);
  if (!outcome.empty())
    throw FtpError("Cannot connect to " + FormatEndpoint(peer) + ": " + outcome);
  control_ = std::move(socket);
  replies_ = ReplyReader();
  try {
    Login();
  } catch (const FtpError&) {
    // QUIT is sent only while the connection survives; a failed read or send has already dropped
    // it.
    if (Connected()) QuitQuietly();
    Drop();
    throw;
  }
}

bool FtpClient::IdleConnectionBroken() {
  // Between operations the server has nothing to say; anything readable is
  // its closing of the connection (often after an idle timeout) or a reply
  // out of step.
  std::vector<PollEntry> entries{{&control_, false}};
  PollSockets(entries, 0);
  return entries[0].ready;
}

void FtpClient::Login() {
  Reply greeting = ReadReply("the greeting");
  // A 1xx greeting is followed by the real one, so one more reply is read.
  if (ClassifyReply(greeting) == ReplyKind::Preliminary) greeting = ReadReply("the greeting");
  if (ClassifyReply(greeting) != ReplyKind::Completion)
    throw FtpError("The server refused the connection: " + greeting.FirstLine());
  Reply user = Exchange("USER " + UserID);
  // 230 means no password is needed; 331 asks for one; any other code refuses.
  if (user.code == 230) return;
  if (user.code != 331) throw FtpError("Login refused: " + user.FirstLine());
  Reply pass = Exchange("PASS " + Password);
  if (ClassifyReply(pass) != ReplyKind::Completion)
    throw FtpError("Login refused: " + pass.FirstLine());
}

void FtpClient::QuitQuietly() {
  try {
    Exchange("QUIT");
  } catch (const FtpError&) {
    // The login already failed; that is the error to report.
  }
  Drop();
}

void FtpClient::ChangeDir(const std::string& dir) {
  Busy busy(busy_);
  RequireConnected();
  ExpectCompletion("CWD " + dir);
}

void FtpClient::Mode(int mode) {
  Busy busy(busy_);
  RequireConnected();
  for (const ModeCommand& m : kModes)
    if (m.mode == mode) return ExpectCompletion(m.command);
  throw FtpError("Unknown transfer mode " + std::to_string(mode));
}

void FtpClient::Upload(const std::string& localName, const std::string& remoteName,
                       FileSystem& fs) {
  Busy busy(busy_);
  RequireConnected();
  if (Passive) throw FtpError("Passive mode is not supported");
  FileIdentity regular;  // no directory, no pipe
  FileHandle handle = kNoFile;
  if (fs.IdentityOfPath(localName, regular) != 0 || fs.OpenForReading(localName, handle) != 0)
    throw InOutError("Cannot open local file \"" + localName + "\" for reading");
  struct ClosedAtEnd {
    FileSystem& fs;
    FileHandle handle;
    ~ClosedAtEnd() { fs.Close(handle); }
  } file{fs, handle};
  std::vector<char> buffer(kPieceBytes);
  Store(localName, remoteName, [&](std::string_view& piece) {
    size_t got = 0;
    // A failed read throws InOutError, which SendPieces turns into a reset data connection; zero
    // bytes read ends the file.
    if (fs.Read(handle, buffer.data(), buffer.size(), got) != 0)
      throw InOutError("Cannot read local file \"" + localName + "\"");
    piece = std::string_view(buffer.data(), got);
    return got > 0;
  });
}

void FtpClient::Upload(const std::string& localName, std::string_view bytes,
                       const std::string& remoteName) {
  Busy busy(busy_);
  RequireConnected();
  if (Passive) throw FtpError("Passive mode is not supported");
  // For 153600 bytes the pieces are 65536, 65536 and 22528 bytes, then false.
  Store(localName, remoteName, [&](std::string_view& piece) {
    if (bytes.empty()) return false;
    piece = bytes.substr(0, kPieceBytes);
    bytes.remove_prefix(piece.size());
    return true;
  });
}

void FtpClient::Store(const std::string& localName, const std::string& remoteName,
                      const PieceSource& nextPiece) {
  // Listens on the control connection's own local address, which is the address PORT announces.
  Socket listener = ListenOn(LocalEndpoint(control_).address);
  Reply port = Exchange(PortCommand(LocalEndpoint(listener)));
  if (ClassifyReply(port) != ReplyKind::Completion) {
    if (ClassifyReply(port) == ReplyKind::Preliminary) Drop();
    throw FtpError("PORT refused: " + port.FirstLine());
  }
  std::string stor = "STOR " + remoteName;
  Reply start = Exchange(stor);
  // STOR must answer 1xx; an immediate 2xx is refused too, since no data connection would follow.
  if (ClassifyReply(start) != ReplyKind::Preliminary)
    throw FtpError(stor + " refused: " + start.FirstLine());

  Socket data = AcceptData(listener, stor);
  SendPieces(localName, nextPiece, data, stor);
  Reply done = ReadReply("the completion reply to " + stor);
  if (done.code != 226 && done.code != 250)
    throw FtpError("Upload of \"" + localName + "\" as " + remoteName +
                   " failed: " + done.FirstLine());
}

// Watches the listener and the control connection together under one fixed deadline. A control
// reply before any data connection means the server gave up. Connections from another address are
// accepted and dropped while the listener stays open.
Socket FtpClient::AcceptData(Socket& listener, const std::string& stor) {
  uint32_t serverAddress = PeerEndpoint(control_).address;
  long long deadline = NowMs() + WaitLimit();
  for (;;) {
    std::vector<PollEntry> entries{{&listener, false}, {&control_, false}};
    PollSockets(entries, static_cast<int>(std::clamp<long long>(deadline - NowMs(), 0, kSliceMs)));
    if (entries[0].ready) {
      Socket data = AcceptWaiting(listener);
      // Only the server may fetch the register; anyone else is turned away.
      if (data.Valid() && ComesFrom(data, serverAddress)) {
        listener.Close();
        return data;
      }
    }
    if (entries[1].ready) {
      Reply early = ReadReply("the data connection for " + stor);
      throw FtpError("The server gave up " + stor +
                     " before the data connection: " + early.FirstLine());
    }
    if (NowMs() >= deadline) {
      listener.Close();
      // STOR was accepted, so the server may still send a reply; FailAfterData reads it.
      FailAfterData("The server did not connect to the data port within " +
                    std::to_string(WaitLimit()) + " ms for " + stor);
    }
    if (OnWait) OnWait();
  }
}

void FtpClient::SendPieces(const std::string& localName, const PieceSource& nextPiece, Socket& data,
                           const std::string& stor) {
  unsigned long long total = 0;
  try {
    for (std::string_view piece; nextPiece(piece);) {
      SendAll(data, piece.data(), piece.size(), "sending \"" + localName + "\" for " + stor);
      total += piece.size();
      if (OnWait) OnWait();
    }
    // A deadline of now makes one zero-length poll: a server that already closed the data
    // connection got less than the whole file.
    if (WatchDataEnd(data, stor, NowMs()))
      throw FtpError("The server closed the data connection for " + stor +
                     " before the end of the file");
    // The half-close marks the file's end; the server's own close then confirms it has read
    // everything before its completion reply.
    ShutdownSending(data);
    if (!WatchDataEnd(data, stor, NowMs() + WaitLimit()))
      throw FtpError("The server did not close the data connection for " + stor + " within " +
                     std::to_string(WaitLimit()) + " ms");
  } catch (const FtpError& e) {
    // A reset, not a close, so the server does not take the bytes so far for the whole file.
    ResetConnection(data);
    FailAfterData(std::string(e.what()) + " after " + std::to_string(total) + " bytes");
  } catch (const InOutError&) {
    ResetConnection(data);  // the server must not store the part sent as the whole file
    FailAfterData("Cannot read local file \"" + localName + "\" after " + std::to_string(total) +
                  " bytes");
  }
  data.Close();
}

// True when the server closes the data connection, false at the deadline; a readable control
// connection first throws.
bool FtpClient::WatchDataEnd(const Socket& data, const std::string& stor, long long deadlineMs) {
  for (;;) {
    std::vector<PollEntry> entries{{&data, false}, {&control_, false}};
    PollSockets(entries,
                static_cast<int>(std::clamp<long long>(deadlineMs - NowMs(), 0, kSliceMs)));
    // The data connection first: a server that closes it and then replies
    // may have both arrive within one slice.
    if (entries[0].ready) {
      char ignored[4096];
      long n = 0;
      try {
        n = ReceiveSome(data, ignored, sizeof ignored);
      } catch (const FtpError& e) {
        throw FtpError("The data connection for " + stor + " failed: " + e.what());
      }
      if (n == 0) return true;
      // Bytes from the server have no place here; they are dropped.
    }
    if (entries[1].ready)
      throw FtpError("The server replied before closing the data connection for " + stor);
    if (NowMs() >= deadlineMs) return false;
    if (OnWait) OnWait();
  }
}

// Always throws. When the reply is read, its first line joins the message; when ReadReply fails,
// it has dropped the connection, so the bare fault is thrown instead.
void FtpClient::FailAfterData(const std::string& fault) {
  // The server answers a broken transfer with a reply of its own; reading it
  // keeps the control connection in step. Without one the connection drops.
  try {
    Reply reply = ReadReply("the server's reply after a failed transfer");
    throw FtpError(fault + "; the server replied: " + reply.FirstLine());
  } catch (const FtpError& e) {
    if (Connected()) throw;
  }
  throw FtpError(fault);
}

void FtpClient::Disconnect() {
  Busy busy(busy_);
  RequireConnected();
  Reply reply;
  try {
    reply = Exchange("QUIT");
  } catch (const FtpError&) {
    Drop();
    throw;
  }
  // The connection is dropped even when the QUIT reply is not a completion; the error then
  // follows.
  Drop();
  if (ClassifyReply(reply) != ReplyKind::Completion)
    throw FtpError("QUIT refused: " + reply.FirstLine());
}
