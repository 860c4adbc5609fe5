// Helpers of the tests, written once and kept here so that no test needs a
// host's header: a fresh directory under the system's temporary directory
// (removed with everything in it when the object goes), a whole file's bytes
// read and written, the message of the error an action raises, the
// environment, the permission mask of new files. Test code only.
#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/error.h"

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "kvoter-") {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      char unique[16];
      std::snprintf(unique, sizeof unique, "%08x", static_cast<unsigned>(random()));
      path_ = std::filesystem::temp_directory_path() / (prefix + unique);
      if (std::filesystem::create_directory(path_)) return;
    }
    throw std::runtime_error("cannot make a temp dir");
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  std::string Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};

// Bytes that an end-of-line or text conversion would change, then filler up
// to `size` bytes.
inline std::string AwkwardBytes(size_t size) {
  std::string bytes("line\r\nbare\n\r\x1A\x00\xFF\xFE end", 20);
  for (size_t i = 0; bytes.size() < size; ++i) bytes += static_cast<char>((i * 7919) % 256);
  return bytes.substr(0, std::max(size, size_t{20}));
}

// A whole file's bytes; empty when it cannot be read (absent, say).
inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets or, given nullopt, removes an environment variable of this process.
inline void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
#endif
}

// The permission bits that new files do not get (the umask), where the host
// has permission bits.
inline std::optional<unsigned> CreationMask() {
#ifdef _WIN32
  return std::nullopt;
#else
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<unsigned>(mask);
#endif
}

// Sets the umask while it lives, where the host has one.
class CreationMaskSet {
 public:
  explicit CreationMaskSet([[maybe_unused]] unsigned mask) {
#ifndef _WIN32
    saved_ = umask(static_cast<mode_t>(mask));
#endif
  }
  ~CreationMaskSet() {
#ifndef _WIN32
    umask(static_cast<mode_t>(saved_));
#endif
  }
  CreationMaskSet(const CreationMaskSet&) = delete;
  CreationMaskSet& operator=(const CreationMaskSet&) = delete;

 private:
  unsigned saved_ = 0;
};

// The message of the Error that `action` raises, or "" when it raises none.
inline std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}
