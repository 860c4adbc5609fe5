// Small byte rules shared by every layer, each written once: ASCII letter
// case (names of files, fields and keywords; bytes of 0x80 and above are
// never folded, so Cyrillic letters compare as bytes), trimming the blanks
// that pad stored values, looking at eight bytes at a time, showing
// control bytes visibly, and joining a directory and a name with one
// separator. Pure functions over 8-bit texts, no state, nothing raised.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

// Equal without regard to ASCII letter case.
inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// Eight bytes at a time, for the scans that run over every stored value.
// The eight bytes at `p` as one word, the first byte lowest.
inline uint64_t EightBytes(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}
inline constexpr uint64_t kEachByte = 0x0101010101010101u;
// The top bit of every byte of `w` that is zero, and no other bit.
inline constexpr uint64_t ZeroBytes(uint64_t w) {
  constexpr uint64_t low7 = 0x7F * kEachByte;
  return ~(((w & low7) + low7) | w | low7);
}
// The top bit of every byte of `w` equal to `c`, and no other bit.
inline constexpr uint64_t BytesEqual(uint64_t w, char c) {
  return ZeroBytes(w ^ (static_cast<uint8_t>(c) * kEachByte));
}
// Whether a byte of `w` is below `n` (n at most 128).
inline constexpr bool AnyByteBelow(uint64_t w, uint8_t n) {
  return ((w - n * kEachByte) & ~w & 0x80 * kEachByte) != 0;
}

// Stored values are padded with blanks, by some writers with zero bytes.
inline bool IsPadding(char c) { return c == ' ' || c == '\0'; }

// Drops trailing blanks and zero bytes; the padding of a wide field is
// passed over eight bytes at a time.
inline std::string_view TrimTrailingBlanks(std::string_view s) {
  size_t n = s.size();
  while (n >= 8) {
    const uint64_t w = EightBytes(s.data() + n - 8);
    const uint64_t kept = ~(ZeroBytes(w) | BytesEqual(w, ' ')) & 0x80 * kEachByte;
    if (kept != 0) return s.substr(0, n - static_cast<size_t>(std::countl_zero(kept)) / 8);
    n -= 8;
  }
  while (n > 0 && IsPadding(s[n - 1])) --n;
  return s.substr(0, n);
}

// Drops leading and trailing blanks and zero bytes.
inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsPadding(s.front())) s.remove_prefix(1);
  return TrimTrailingBlanks(s);
}

// The text with every control byte (below 0x20, and 0x7F) written as
// \xNN: "AB\r\n" becomes "AB\x0D\x0A". For quoting stored bytes in a
// message, which a zero byte would otherwise end where it stands.
inline std::string VisibleControlBytes(std::string_view text) {
  const auto control = [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
  };
  if (std::none_of(text.begin(), text.end(), control)) return std::string(text);
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    if (!control(c)) {
      out += c;
      continue;
    }
    const auto b = static_cast<unsigned char>(c);
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// Drops trailing separators but keeps a root ("/", "C:\").
inline std::string_view WithoutTrailingSeparators(std::string_view dir) {
  while (dir.size() > 1 && IsPathSeparator(dir.back())) {
    if (dir.size() == 3 && dir[1] == ':') break;
    dir.remove_suffix(1);
  }
  return dir;
}

// `name` inside `directory`: one separator between them ("/", on Windows
// "\") unless the directory already ends in "/" or "\"; an empty directory
// leaves the bare name (the current directory's).
inline std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
#ifdef _WIN32
  if (!path.empty() && !IsPathSeparator(path.back())) path += '\\';
#else
  if (!path.empty() && !IsPathSeparator(path.back())) path += '/';
#endif
  path += name;
  return path;
}
