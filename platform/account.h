// The operator's account. On a POSIX host: the user id the program runs
// under (its effective id), which names the account's own working folder so
// that operators of one desktop never share one (Windows keeps one working
// folder and has no such id here). On every host: the folder where the
// account keeps the program's own data, such as the journal of sent
// registers: $XDG_DATA_HOME (when it is an absolute path), else
// $HOME/.local/share (the home folder of the account's entry when HOME is
// unset) on POSIX; %LOCALAPPDATA% on Windows. The folder is the host's
// bytes and may not exist yet; InOutError when the account names none.
#pragma once

#include <string>

#ifndef _WIN32
unsigned long CurrentUserId();
#endif

std::string AccountDataFolder();
