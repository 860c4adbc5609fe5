#include <initializer_list>
#include <utility>

#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/host_names.h"

namespace {

// True when every byte of 0x80 and above lies in one of the ranges.
bool HighBytesWithin(std::string_view text, std::initializer_list<std::pair<int, int>> ranges) {
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) continue;
    bool inside = false;
    for (const auto& [low, high] : ranges) inside = inside || (byte >= low && byte <= high);
    if (!inside) return false;
  }
  return true;
}

}  // namespace

bool SameDirectory(const std::string& a, const std::string& b) {
  return WithoutTrailingSeparators(a) == WithoutTrailingSeparators(b);
}

void RefuseUnusableName(const std::string&) {}

std::string HostNameForDisplay(const std::string& hostName) {
  if (IsValidUtf8(hostName)) return Utf8ToCp1251(hostName);
  // Letters of 866 (А-п, р-я, Ё-ў) against those of 1251 (А-я, Ё, ё): a
  // name both read as letters is taken as 866, the archives' code page.
  const bool letters866 = HighBytesWithin(hostName, {{0x80, 0xAF}, {0xE0, 0xF7}});
  const bool letters1251 = HighBytesWithin(hostName, {{0xC0, 0xFF}, {0xA8, 0xA8}, {0xB8, 0xB8}});
  if (letters1251 && !letters866) return hostName;
  return Cp866ToCp1251(hostName);
}
