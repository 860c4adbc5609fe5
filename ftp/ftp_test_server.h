// The real FTP server of the tests: pyftpdlib on 127.0.0.1, user kvoter,
// password kvoter, full rights under Root(). CTest starts it once for the
// whole run (the fixture ftp_server; ftp_server.py --start), from the Linux
// side even when the tests run under wine, and names it in the file given by
// KVOTER_FTP_SERVER: its port, then its root as this host writes paths. Tests
// that use it hold the lock ftp_server_root, so one runs at a time; each
// object empties the root when made and when destroyed. The constructor
// raises std::runtime_error when no server is named. Test code only.
#pragma once

#include <cstdint>
#include <filesystem>

class PyFtpServer {
 public:
  PyFtpServer();
  ~PyFtpServer();
  PyFtpServer(const PyFtpServer&) = delete;
  PyFtpServer& operator=(const PyFtpServer&) = delete;

  uint16_t Port() const { return port_; }
  const std::filesystem::path& Root() const { return root_; }

 private:
  uint16_t port_ = 0;
  std::filesystem::path root_;
};
