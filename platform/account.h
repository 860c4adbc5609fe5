// The operator's account on a POSIX host: the user id the program runs
// under (its effective id), which names the account's own working folder so
// that operators of one desktop never share one. Windows keeps one working
// folder and has no such id here.
#pragma once

#ifndef _WIN32
unsigned long CurrentUserId();
#endif
