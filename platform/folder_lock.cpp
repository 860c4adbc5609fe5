/*
 * Builds the folder lock's messages, each naming the folder or lock file in the host's display
 * form; trailing separators are dropped from the folder first, so every spelling of it reads
 * alike.
 */
#include "platform/folder_lock.h"

#include "platform/bytes.h"
#include "platform/file_system.h"
#include "platform/host_names.h"

std::string FolderBusyMessage(const std::string& dir) {
  return "The folder " + HostNameForDisplay(std::string(WithoutTrailingSeparators(dir))) +
         " is being processed by another run.";
}

std::string CannotLockMessage(const std::string& path, int error) {
  return "Cannot use the lock file " + HostNameForDisplay(path) + ": " + ErrorText(error);
}

std::string NotALockFileMessage(const std::string& path) {
  return "Cannot use the lock file " + HostNameForDisplay(path) +
         ": it holds data, so another program made it";
}
