// PadField written in place, for the record builders that join many fields
// into one blank-filled buffer: the text cut to `width`, or placed on the
// side of its alignment. Gives the same characters as
// PadField(text, width, right) when the `width` characters at `out` are
// blanks already; answers the end of the field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

inline char* PutPadded(char* out, std::string_view text, int width, bool rightAligned) {
  const auto w = static_cast<size_t>(width < 0 ? 0 : width);
  const size_t n = std::min(text.size(), w);
  std::copy_n(text.data(), n, rightAligned ? out + w - n : out);
  return out + w;
}
