// An FTP client (RFC 959) for uploads in active mode: log in, change the
// directory, set the transfer type, store files, log out. Writing a property
// only stores it; Host, Port, UserID and Password take effect at the next
// connection. Every wait (connecting, each reply, the server's data
// connection and its closing, each send that makes no progress) lasts at
// most TimeOut ms; OnWait is called between poll slices of every wait.
// Failures raise FtpError (InOutError for an unreadable local file); a timeout
// or a garbled reply also drops the control connection, so no late reply is
// ever taken for a new one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ftp/reply.h"
#include "platform/file_system.h"
#include "platform/socket.h"

// Vendor and ReportLevel change nothing. They are settings the upload has
// always made on its FTP client (Vendor 2411: the server's type detected
// automatically, which only chooses how directory listings are parsed;
// ReportLevel 1: the detail of status reports, which go nowhere) and stay so
// that the upload's settings read as the program has always made them. This
// client never asks for a listing and makes no status reports, so neither
// reaches the server. Passive stays so that a caller asking for passive
// mode is refused (FtpError at Upload) instead of getting active mode
// without a word.
class FtpClient {
 public:
  int Vendor = 0;    // listing parser choice; no listing is ever asked for
  std::string Host;  // dotted IPv4 address
  int Port = 21;
  int ReportLevel = 0;  // no status reports are produced
  int TimeOut = 5000;   // ms; 0 or less counts as 5000
  std::string UserID;
  std::string Password;
  bool Passive = false;  // only active mode (false) is supported
  std::function<void()> OnWait;

  // Connects and logs in; does nothing when already connected, unless the
  // server has closed the idle connection meanwhile. After a refused login
  // sends QUIT, closes and stays not connected.
  void Connect();
  // "CWD " + dir; a refusal raises the server's first reply line.
  void ChangeDir(const std::string& dir);
  // 1 "TYPE A", 2 "TYPE I", 3 "TYPE L 8"; refusals as ChangeDir.
  void Mode(int mode);
  // Sends the local file's bytes unchanged, ends the data stream and waits
  // for the server to close the data connection. Succeeds only when the
  // server closed it cleanly, after the end of the file and before any reply,
  // and then gave a 226 or 250 completion reply; a reset, an early reply or
  // no close within TimeOut fails the upload whatever the server replies.
  // The file is opened and read through `fs`: one that is not a regular
  // file or cannot be opened raises InOutError before the upload starts, a
  // read that fails during it resets the data connection so that the server
  // keeps no part of it as the whole file.
  void Upload(const std::string& localName, const std::string& remoteName,
              FileSystem& fs = HostFileSystem());
  // The same for the bytes of the local file `localName` that the caller
  // has read and keeps until the call returns; errors name `localName`.
  void Upload(const std::string& localName, std::string_view bytes, const std::string& remoteName);
  // "QUIT"; the control connection is closed whatever the answer.
  void Disconnect();

  bool Connected() const { return control_.Valid(); }

 private:
  int WaitLimit() const;
  void RequireConnected() const;
  void Drop();
  bool IdleConnectionBroken();
  void Login();
  void QuitQuietly();
  void SendCommand(const std::string& command);
  Reply ReadReply(const std::string& awaited);
  Reply Exchange(const std::string& command);
  void ExpectCompletion(const std::string& command);
  // Waits until `socket` is ready or the deadline passes; false on timeout.
  bool WaitReady(const Socket& socket, bool forWriting, long long deadlineMs);
  void SendAll(const Socket& socket, const char* data, size_t size, const std::string& what);
  Socket AcceptData(Socket& listener, const std::string& stor);
  // The next piece of the file into `piece`; false at its end. Raises
  // InOutError when the file cannot be read.
  using PieceSource = std::function<bool(std::string_view& piece)>;
  void Store(const std::string& localName, const std::string& remoteName,
             const PieceSource& nextPiece);
  void SendPieces(const std::string& localName, const PieceSource& nextPiece, Socket& data,
                  const std::string& stor);
  // Watches the data connection of `stor` until `deadlineMs` (a deadline
  // already passed looks once): true when the server has closed it cleanly,
  // false when it is still open. Raises when the server resets it or replies
  // on the control connection while it is still open.
  bool WatchDataEnd(const Socket& data, const std::string& stor, long long deadlineMs);
  [[noreturn]] void FailAfterData(const std::string& fault);

  struct Busy;

  Socket control_;
  ReplyReader replies_;
  bool busy_ = false;  // an operation is running (OnWait must not start another)
};
