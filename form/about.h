// What a build says about itself, for the branch's IT and the operator:
// its version (the project's, then the package revision it was built for),
// the receiving server fixed inside it and the day it was built (UTC, or
// the day SOURCE_DATE_EPOCH names). `kvoter --version` prints VersionText,
// before any window exists; the window's "О программе…" box shows
// AboutLines, which also name the server, the working folder and the
// journal of sent registers the window really uses. AboutLines are 1251 texts, one line each;
// VersionText is ASCII. Pure functions over a BuildInfo.
#pragma once

#include <string>
#include <vector>

#include "form/archive_extraction.h"
#include "transfer/send_register.h"

struct BuildInfo {
  std::string version;        // "1.0.0-1": the project's version, "-", the package revision
  std::string serverAddress;  // the receiving server fixed by the build
  std::string date;           // "2026-12-13"
};
// This program's own.
const BuildInfo& ThisBuild();

// True when the command line asks for the version alone ("--version").
bool AsksForVersion(int argc, const char* const argv[]);
// "kvoter 1.0.0-1\nreceiving server 10.1.2.3\nbuilt 2026-12-13\n".
std::string VersionText(const BuildInfo& build = ThisBuild());

// The box's caption, "О программе", and the lines of its text.
std::string AboutCaption();
// The journal's line only when `journal` (its path) is given.
std::vector<std::string> AboutLines(const BuildInfo& build, const ServerSettings& server,
                                    const WorkFolder& work, const std::string& journal = "");
