// What a row of the operator's check list shows for a file name, the same in
// every window shell: the name as the system shows names (1251 text), on one
// line, and, when it is wider than the row, its start and its end around an
// ellipsis, so that names differing only far along (long names that share
// a start, say) still look different. Pure functions; the shell measures.
#pragma once

#include <functional>
#include <string>

// The host's file name as 1251 text, every control character (a line break,
// a tab) shown as "?", so that the whole name stays on the row's one line.
std::string CheckListCaption(const std::string& hostName);

// `shown` itself when `fits` takes it; otherwise the longest start and end
// of it around "…" that `fits` takes (the start a character longer when
// uneven), down to "…" alone.
std::string ElideMiddle(const std::string& shown,
                        const std::function<bool(const std::string&)>& fits);
