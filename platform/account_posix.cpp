/*
 * Finds the account's data folder from XDG_DATA_HOME, then HOME, then the effective user's
 * password entry, in that order.
 */
#include "platform/account.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/error.h"

unsigned long CurrentUserId() { return static_cast<unsigned long>(geteuid()); }

std::string AccountDataFolder() {
  const char* const data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return data;
  std::string home;
  if (const char* const variable = std::getenv("HOME"); variable != nullptr && variable[0] != '\0')
    home = variable;
  else if (const passwd* const entry = getpwuid(geteuid()); entry != nullptr && entry->pw_dir)
    home = entry->pw_dir;
  if (home.empty()) throw InOutError("The account has no home folder for its data.");
  // Only one trailing slash is dropped: "/home/op/" gives "/home/op/.local/share", and a home of
  // "/" gives "/.local/share".
  if (home.back() == '/') home.pop_back();
  return home + "/.local/share";
}
