// The host's rules for names of files and folders, in one place: when two
// directory names name the same folder, and how a name the host hands out
// (the bytes used to open the file) is shown inside the system's 1251 texts
// (captions, error messages). The name used to open a file always stays the
// host's own bytes; HostNameForDisplay is for showing only. One
// implementation per operating system, chosen by the build. Pure functions.
#pragma once

#include <string>

// The same directory by the host's rule, trailing separators ignored
// (a root such as "/" or "C:\" keeps its separator). POSIX: exact bytes;
// Windows: without regard to case.
bool SameDirectory(const std::string& a, const std::string& b);

// A host file or folder name (or path) as 1251 text for showing. POSIX:
// valid UTF-8 becomes 1251 (a character 1251 lacks becomes "?"); other
// bytes are a name from a DOS archive in 866 (or, when only 1251 reads
// every high byte as a letter, already 1251). Windows: names already are
// 1251 at the boundary, so the name is returned as it is.
std::string HostNameForDisplay(const std::string& hostName);

// Refuses, with InOutError naming it, a file or folder name (or path) the
// host lists but cannot be reached by: on Windows one that held a character
// code page 1251 lacks, listed with "?" in its place (no Windows name holds
// a "?"). POSIX names are the host's own bytes and always usable.
void RefuseUnusableName(const std::string& name);
