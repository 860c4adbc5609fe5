// Unpacking of an ARJ archive into the working folder (Button4Click's
// logic, kept free of Qt so it is tested without a window). The working
// folder is emptied or created first; the first ticked item is unpacked by
// the archiver, started directly with an argument list and a bounded wait;
// the folder's files then replace the check list. Refuses a working folder
// that is a symbolic link (on Windows any reparse point: a junction too) or
// belongs to another user, so emptying it never deletes through a link
// planted in a shared folder; refuses a ticked name the host cannot be
// reached by, and an archiver that cannot be found, before anything is
// touched. An archiver that fails or is stopped leaves the list showing
// the folder and then raises, naming the archive. Raises InOutError.
#pragma once

#include <optional>
#include <string>

#include "platform/file_list.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"
#include "platform/process.h"

struct WorkFolder {
  std::string parent;  // "/tmp" on POSIX, "c:\tmp" on Windows
  std::string folder;  // "/tmp/pen-<user id>" (the account's own), "c:\tmp\pen"
  // The spellings the folders are created under, when they differ from the
  // ones tested and listed ("C:\tmp", "C:\tmp\pen" on Windows, where both
  // name the same folder). Empty: the same.
  std::string parentCreated = {};
  std::string folderCreated = {};
};
WorkFolder DefaultWorkFolder();

class ExtractionWindow {
 public:
  virtual ~ExtractionWindow() = default;
  // The caption (file name bytes) of the first ticked item, if any.
  virtual std::optional<std::string> FirstTickedName() = 0;
  // The file name last chosen in the open dialog.
  virtual std::string OpenDialogFileName() = 0;
  // FileListBox1, the hidden list of the run's directory.
  virtual FileList& HiddenFileList() = 0;
  // Copies FileListBox1's items into the check list, all unticked.
  virtual void CopyFileListToCheckList() = 0;
};

inline constexpr int kArchiverTimeoutMs = 120000;

// The folders are examined, made and emptied through `fs`. From before the
// working folder is emptied until its files are listed, the unpacking holds
// the folder's lock (`locks`): a run at work there raises FolderBusyError.
void ExtractArchive(ExtractionWindow& window, const WorkFolder& work, ProcessRunner& runner,
                    int timeoutMs = kArchiverTimeoutMs, FileSystem& fs = HostFileSystem(),
                    FolderLocks& locks = HostFolderLocks());
