#include "platform/folder_lock.h"

#include "platform/bytes.h"
#include "platform/host_names.h"

std::string FolderBusyMessage(const std::string& dir) {
  return "The folder " + HostNameForDisplay(std::string(WithoutTrailingSeparators(dir))) +
         " is being processed by another run.";
}

std::string NotALockFileMessage(const std::string& path) {
  return "Cannot use the lock file " + HostNameForDisplay(path) +
         ": it holds data, so another program made it";
}
