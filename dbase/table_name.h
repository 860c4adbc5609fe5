// Table naming: which file a table name in a statement stands for. The
// name is joined to the directory; when no file has exactly that name, the
// one whose last part differs only in letter case is taken, as the
// operator's system finds its tables whatever case a statement writes.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

// Path of a table named in a statement, looked up through `files`. Raises
// DbError "Table <path> does not exist" for a missing file when mustExist;
// otherwise answers the joined path for a file yet to be made.
std::string ResolveTablePath(FileSystem& files, const std::string& directory, std::string_view name,
                             bool mustExist);
