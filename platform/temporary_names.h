// Shared by the hosts' file systems only: the names of the temporary files
// a whole file is written to before it replaces its target, "." + the
// target's name + ".tmp-" + six letters or digits, in the target's folder.
// The hidden dot keeps them out of the window's list; the fixed shape lets
// the next writer of the target know, and remove, those a killed run left.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t kTemporaryUniqueLength = 6;  // the XXXXXX of mkostemp

// The temporary's path for `base` in `directory` (empty, or ending in a
// separator), with `unique` as its last part.
std::string TemporaryName(const std::string& directory, const std::string& base,
                          std::string_view unique);

// Whether `name` (a bare name) is a temporary made for `base`.
bool IsTemporaryOf(std::string_view name, std::string_view base);
