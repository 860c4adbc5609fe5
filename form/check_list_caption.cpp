#include "form/check_list_caption.h"

#include "platform/host_names.h"

namespace {

const char kEllipsis = '\x85';  // "…" in code page 1251

// The first half (rounded up) of `kept` characters from the start, the
// rest from the end, around the ellipsis.
std::string Around(const std::string& shown, size_t kept) {
  const size_t head = (kept + 1) / 2;
  const size_t tail = kept - head;
  return shown.substr(0, head) + kEllipsis + shown.substr(shown.size() - tail);
}

}  // namespace

std::string CheckListCaption(const std::string& hostName) {
  std::string shown = HostNameForDisplay(hostName);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = '?';
  return shown;
}

std::string ElideMiddle(const std::string& shown,
                        const std::function<bool(const std::string&)>& fits) {
  if (fits(shown)) return shown;
  // The widest that fits, by halving: what fits keeps fitting with fewer
  // characters kept.
  size_t low = 0;              // always shown
  size_t high = shown.size();  // never fits (the whole name did not)
  while (high - low > 1) {
    const size_t middle = low + (high - low) / 2;
    if (fits(Around(shown, middle)))
      low = middle;
    else
      high = middle;
  }
  return Around(shown, low);
}
