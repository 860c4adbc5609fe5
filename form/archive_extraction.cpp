#include "form/archive_extraction.h"

#include "platform/account.h"
#include "platform/bytes.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/host_names.h"
#include "register/text.h"

namespace {

[[noreturn]] void CannotCreate(const std::string& folder) {
  throw InOutError("Cannot create " + HostNameForDisplay(folder) + " directory.");
}

// The parent of the working folder is the system's (/tmp belongs to root
// and is shared by every account): any folder will do, a link to one
// followed. Only the working folder itself must be this account's own.
bool IsAnyFolder(FileSystem& fs, const std::string& path) {
  const PathKind kind = fs.KindOf(path, true);
  return kind == PathKind::Folder || kind == PathKind::ForeignFolder;
}

bool IsFile(FileSystem& fs, const std::string& path) {
  const PathKind kind = fs.KindOf(path, true);
  return kind != PathKind::Nothing && kind != PathKind::Folder && kind != PathKind::ForeignFolder;
}

// The working folder when it exists and may be emptied: a real folder of
// this user, not a link (or junction) to somewhere else. Absent: false.
// Unsafe: refused.
bool SafeWorkFolderExists(FileSystem& fs, const std::string& folder) {
  switch (fs.KindOf(folder, false)) {
    case PathKind::Nothing:
      return false;
    case PathKind::Folder:
      return true;
    case PathKind::File:
      return false;  // creating the folder then fails
    case PathKind::Link:
    case PathKind::ForeignFolder:
      break;
  }
  CannotCreate(folder);
}

const std::string& CreatedAs(const std::string& spelling, const std::string& tested) {
  return spelling.empty() ? tested : spelling;
}

// The folder with the host's separator at its end, which tells the
// archiver that it is the destination.
std::string AsDestination(const std::string& folder) {
  if (!folder.empty() && IsPathSeparator(folder.back())) return folder;
  return folder + kPathSeparator;
}

inline constexpr char kArchiver[] = "arj";

// Why the archiver's run did not unpack the archive, or nothing when it
// ended well.
std::string FailureOf(const ProcessResult& result, int timeoutMs) {
  if (result.timedOut) return "stopped after " + std::to_string((timeoutMs + 999) / 1000) + " s";
  if (!result.started) return "it could not be started";
  if (result.exitCode < 0) return "ended by a signal";
  if (result.exitCode > 0) return "exit code " + std::to_string(result.exitCode);
  return {};
}

}  // namespace

#ifdef _WIN32
WorkFolder DefaultWorkFolder() { return {"c:\\tmp", "c:\\tmp\\pen", "C:\\tmp", "C:\\tmp\\pen"}; }
#else
// One working folder per account: /tmp is shared, and a folder only its
// owner may use would lock every other operator of the desktop out.
WorkFolder DefaultWorkFolder() { return {"/tmp", "/tmp/pen-" + std::to_string(CurrentUserId())}; }
#endif

void ExtractArchive(ExtractionWindow& window, const WorkFolder& work, ProcessRunner& runner,
                    int timeoutMs, FileSystem& fs, FolderLocks& locks) {
  // An archive the host cannot be reached by stops the unpacking before the
  // working folder is touched.
  // So does an archiver that is not there to be started.
  const std::optional<std::string> ticked = window.FirstTickedName();
  if (ticked) {
    RefuseUnusableName(*ticked);
    RefuseUnusableName(DirectoryOfPath(window.OpenDialogFileName()));
    if (!runner.CanStart(kArchiver))
      throw InOutError(std::string("Cannot run the archiver ") + kArchiver + ": it was not found.");
  }

  if (!IsAnyFolder(fs, work.parent) &&
      fs.MakeFolder(CreatedAs(work.parentCreated, work.parent), false) != 0)
    CannotCreate(work.parent);

  FileList& files = window.HiddenFileList();
  bool existed = SafeWorkFolderExists(fs, work.folder);
  if (!existed && fs.MakeFolder(CreatedAs(work.folderCreated, work.folder), true) != 0) {
    // Another copy of the program of this account may have made it a moment
    // ago: then it is emptied as any existing one (after the lock below).
    if (!SafeWorkFolderExists(fs, work.folder)) CannotCreate(work.folder);
    existed = true;
  }
  // A run at work in the folder (of this program or another copy) refuses
  // the unpacking before a file of it is deleted.
  const std::unique_ptr<FolderLock> lock = locks.Lock(work.folder);
  if (existed) {
    files.SetDirectory(work.folder);
    files.Update();
    const auto names = files.Items();
    for (const auto& name : names) {
      if (IsFile(fs, name)) fs.Remove(JoinPath(work.folder, name));  // a failure leaves the file
    }
  }

  const std::optional<std::string>& archive = ticked;
  if (!archive) return;

  files.SetDirectory(DirectoryOfPath(window.OpenDialogFileName()));
  files.Update();

  // Extract without stored paths into the folder (the trailing "/" makes it
  // the destination), yes to every question, ARJ_SW ignored, no progress
  // backspaces. A name that starts with "-" would be read as a switch: it is
  // passed with "./" in front, which names the same file.
  const std::string name = archive->rfind('-', 0) == 0 ? "./" + *archive : *archive;
  const ProcessResult result =
      runner.Run({kArchiver, "e", "-+", "-i", "-y", name, AsDestination(work.folder)}, timeoutMs);

  // Whatever the archiver did, the list shows what the folder now holds
  // (files unpacked before damage included); a failure is then told, never
  // left as a short or empty list without a word.
  files.SetDirectory(work.folder);
  files.Update();
  window.CopyFileListToCheckList();
  const std::string failure = FailureOf(result, timeoutMs);
  if (!failure.empty())
    throw InOutError(std::string(kArchiver) + " could not unpack " + HostNameForDisplay(*archive) +
                     " (" + failure + ").");
}
