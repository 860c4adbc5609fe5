#include "platform/bytes.h"
#include "platform/error.h"
#include "platform/host_names.h"

// Windows compares names without regard to letter case. The names reach the
// system as 1251 already (converted from UTF-16 at the boundary), so the
// folding covers the Cyrillic letters of 1251 too.
namespace {

char FoldCase1251(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0xC0 && b <= 0xDF) return static_cast<char>(b + 0x20);  // А-Я
  if (b == 0xA8) return static_cast<char>(0xB8);                   // Ё
  return AsciiLower(c);
}

}  // namespace

bool SameDirectory(const std::string& a, const std::string& b) {
  const std::string_view x = WithoutTrailingSeparators(a);
  const std::string_view y = WithoutTrailingSeparators(b);
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    if (IsPathSeparator(p) && IsPathSeparator(q)) return true;
    return FoldCase1251(p) == FoldCase1251(q);
  });
}

std::string HostNameForDisplay(const std::string& hostName) { return hostName; }

void RefuseUnusableName(const std::string& name) {
  if (name.find('?') != std::string::npos)
    throw InOutError("Cannot use the name " + name +
                     ": it holds a character code page 1251 lacks (shown as ?)");
}
