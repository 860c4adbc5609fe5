/*
 * Turns a table name from a statement into a file path: the name joined to the directory is used
 * when a file answers to it. Otherwise the folder is listed and the first entry whose name equals
 * the last part, ignoring ASCII case, is tried. A missing file raises DbError when mustExist;
 * otherwise the joined path is returned for a file yet to be made.
 */
#include "dbase/table_name.h"

#include <vector>

#include "dbase/db_types.h"
#include "dbase/file_io.h"
#include "platform/bytes.h"
#include "platform/host_names.h"

std::string ResolveTablePath(FileSystem& files, const std::string& directory, std::string_view name,
                             bool mustExist) {
  std::string path = JoinPath(directory, name);
  FileIdentity id;
  if (IdentityOfPath(files, path, id)) return path;
  // Only the last part of the name is matched without regard to case.
  const size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string_view leaf =
      std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  std::vector<std::string> names;
  if (files.ListNames(folder, names) == 0) {
    std::string found;
    for (const std::string& name : names) {
      if (SameIgnoringAsciiCase(name, leaf)) {
        found = name;
        break;
      }
    }
    if (!found.empty()) {
      std::string candidate =
          (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + found;
      if (IdentityOfPath(files, candidate, id)) return candidate;
    }
  }
  if (mustExist) throw DbError("Table " + HostNameForDisplay(path) + " does not exist");
  return path;
}
