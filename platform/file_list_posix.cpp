/*
 * Lists and enters directories for the file list on POSIX hosts. It raises InOutError with the
 * directory's display name and the host's reason when chdir, getcwd, opendir or readdir fails.
 * SystemDirectoryReader hands out one PosixDirectoryReader that lasts for the whole process.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/error.h"
#include "platform/file_list.h"
#include "platform/host_names.h"

namespace {

[[noreturn]] void RaiseDirectoryError(const std::string& dir, int error) {
  throw InOutError("Cannot open directory " + HostNameForDisplay(dir) + ": " +
                   std::strerror(error));
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

class PosixDirectoryReader : public DirectoryReader {
 public:
  std::string Enter(const std::string& dir) override {
    if (chdir(dir.c_str()) != 0) RaiseDirectoryError(dir, errno);
    // getcwd fails with ERANGE while the buffer is too small, so the buffer doubles (4096, then
    // 8192 and so on) until the name fits. The string is then cut at its terminating zero.
    std::string full(4096, '\0');
    while (getcwd(full.data(), full.size()) == nullptr) {
      if (errno != ERANGE) RaiseDirectoryError(dir, errno);
      full.resize(full.size() * 2);
    }
    full.resize(std::strlen(full.c_str()));
    return full;
  }

  std::vector<std::string> PlainFiles(const std::string& dir) override {
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
    if (!d) RaiseDirectoryError(dir, errno);
    std::vector<std::string> names;
    for (;;) {
      // Cleared before each readdir so that a null at the normal end of the directory leaves 0
      // here, and only a real read failure reaches the raise after the loop.
      errno = 0;
      const dirent* entry = readdir(d.get());
      if (entry == nullptr) break;
      if (entry->d_name[0] == '.') continue;  // hidden, and the "." and ".." entries
      struct stat st;
      if (fstatat(dirfd(d.get()), entry->d_name, &st, 0) != 0) continue;  // dangling link
      if (S_ISREG(st.st_mode)) names.emplace_back(entry->d_name);
    }
    if (errno != 0) RaiseDirectoryError(dir, errno);
    return names;
  }
};

}  // namespace

DirectoryReader& SystemDirectoryReader() {
  static PosixDirectoryReader reader;
  return reader;
}
