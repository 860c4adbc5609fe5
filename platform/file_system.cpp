// What the POSIX and Windows file systems share.
#include "platform/file_system.h"

#include <cctype>
#include <cstring>

#include "platform/temporary_names.h"

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

}  // namespace

// directory is joined without a separator, so it is either empty or ends in one. For example,
// "/data/" and "pay.dbf" with unique "XXXXXX" give "/data/.pay.dbf.tmp-XXXXXX".
std::string TemporaryName(const std::string& directory, const std::string& base,
                          std::string_view unique) {
  return directory + "." + base + std::string(kTemporaryMark) + std::string(unique);
}

bool IsTemporaryOf(std::string_view name, std::string_view base) {
  const size_t prefix = 1 + base.size() + kTemporaryMark.size();
  // Matches only the exact form TemporaryName makes, with kTemporaryUniqueLength letters or digits
  // at the end. Checking the length first keeps the substr calls inside name.
  if (name.size() != prefix + kTemporaryUniqueLength || name[0] != '.') return false;
  if (name.substr(1, base.size()) != base) return false;
  if (name.substr(1 + base.size(), kTemporaryMark.size()) != kTemporaryMark) return false;
  for (const char c : name.substr(prefix))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string ErrorText(int error) { return std::strerror(error); }
