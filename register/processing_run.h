// The processing run (Button2Click's logic), a function of the ticked
// lists, their directory, a view and services: LCHET updates of the ticked
// lists, the combined table, the imports, the remap, the dump, the register
// and the summary, whose answer hands the register to the upload
// (register_upload.h). From before the first list is changed, the run holds
// its directory's lock, and every ticked list is held against other
// writers: a directory another run holds (FolderBusyError) or a list
// another program holds (TableInUseError) stops the run before anything is
// changed. A run that goes to its end returns both held (FinishedRun), so
// that its caller refills the check list before another run can take the
// directory; with nothing ticked it only says so and returns nothing held.
// Nothing is caught: an error ends the run at its step, what was done stays
// done, and both are let go on the way out. The view is the window as the
// run sees it: its message boxes, Button2's caption and the progress bar,
// and the layout check box, read when each step runs. The services' objects
// must outlive the run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbase/query.h"
#include "platform/folder_lock.h"
#include "register/import_view.h"
#include "register/operator_dialogs.h"
#include "register/register_upload.h"

class RunView : public OperatorDialogs, public ImportView {
 public:
  // CheckBox1 as it stands now: true for the benefit layout.
  virtual bool LayoutFlag() = 0;
};

// The run's services, owned by its caller: the two query objects (bound to
// one Database, whose tables the run holds and lets go through Query1), the
// upload the register is handed to, and the folders' locks.
struct RunServices {
  Query& Query1;
  Query& Query2;
  RegisterUpload& upload;
  FolderLocks& locks = HostFolderLocks();
};

// What a run that went to its end leaves its caller: its directory's lock
// and the hold of its lists, until this object goes (the tables first, then
// the directory). False when nothing was ticked.
class FinishedRun {
 public:
  FinishedRun() = default;
  // Holds `lock` and lets `database`'s tables go before it.
  FinishedRun(std::unique_ptr<FolderLock> lock, Database& database);
  FinishedRun(FinishedRun&& other) noexcept;
  FinishedRun& operator=(FinishedRun&&) = delete;
  ~FinishedRun();
  explicit operator bool() const { return lock_ != nullptr; }

 private:
  std::unique_ptr<FolderLock> lock_;
  Database* database_ = nullptr;
};

// `ticked`: the ticked items' captions (file name bytes) in list order;
// `directory`: FileListBox1's directory, also the process's current one.
[[nodiscard]] FinishedRun ProcessingRun(const std::vector<std::string>& ticked,
                                        const std::string& directory, RunView& view,
                                        const RunServices& services);
