/*
 * Finds the real test server from the file named by KVOTER_FTP_SERVER: its port on the first line
 * and its root directory on the second. It rejects a missing variable, an empty root or a port
 * outside 1..65535 with std::runtime_error. The root is emptied both when an object is made and
 * when it is destroyed.
 */
#include "ftp/ftp_test_server.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// Removes every entry under the root but keeps the root itself. These overloads take no
// error_code, so a failure throws std::filesystem::filesystem_error.
void Empty(const std::filesystem::path& root) {
  for (const auto& entry : std::filesystem::directory_iterator(root))
    std::filesystem::remove_all(entry.path());
}

}  // namespace

PyFtpServer::PyFtpServer() {
  const char* state = std::getenv("KVOTER_FTP_SERVER");
  if (state == nullptr)
    throw std::runtime_error("KVOTER_FTP_SERVER is not set: run the tests through ctest");
  std::ifstream in(state);
  std::string port, root;
  if (!std::getline(in, port) || !std::getline(in, root) || root.empty())
    throw std::runtime_error(std::string("no FTP server is described in ") + state);
  // atoi gives 0 for text that is not a number, which the range check then rejects.
  int number = std::atoi(port.c_str());
  if (number < 1 || number > 65535)
    throw std::runtime_error(std::string("no FTP server port in ") + state);
  port_ = static_cast<uint16_t>(number);
  root_ = root;
  Empty(root_);
}

// The error_code overloads keep the destructor from throwing. Whatever cannot be removed is left
// behind silently.
PyFtpServer::~PyFtpServer() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(root_, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}
