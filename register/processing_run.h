// The processing run (Button2Click's logic): LCHET updates of the ticked
// lists, the combined table, the imports, the remap, the dump, the register
// and, on the operator's consent, the upload; then the check list is
// refilled. From before the first list is changed until the refill, the
// run holds its directory's lock, and every ticked list is held against
// other writers: a directory another run holds (FolderBusyError) or a list
// another program holds (TableInUseError) stops the run before anything is
// changed. Nothing is caught: an error ends the run at its step, what was
// done stays done, and the refill is skipped. The window is reached only
// through RunWindow (what the run shows the operator and reads from the
// window; every step reads the layout check box when it runs), its
// components through RunServices, whose objects must outlive the run.
#pragma once

#include <string>
#include <vector>

#include "dbase/query.h"
#include "platform/folder_lock.h"
#include "register/import_view.h"
#include "register/operator_dialogs.h"

class FtpClient;
class Clock;

// The window as the run sees it: its message boxes, Button2's caption and
// the progress bar, the ticks, the layout check box and the file list.
class RunWindow : public OperatorDialogs, public ImportView {
 public:
  // Captions (file name bytes) of the ticked items, in list order.
  virtual std::vector<std::string> TickedNames() = 0;
  // CheckBox1 as it stands now: true for the benefit layout.
  virtual bool LayoutFlag() = 0;
  // FileListBox1's directory (also the process's current directory).
  virtual std::string Directory() = 0;
  // FileListBox1 re-reads its directory; its items replace the check list's.
  virtual void RefillCheckList() = 0;
};

// The run's services, owned by the window: the two query objects, the FTP
// client (with the window's OnWait), the clock of the upload's names and
// the folders' locks.
struct RunServices {
  Query& Query1;
  Query& Query2;
  FtpClient& ftp;
  const Clock& clock;
  FolderLocks& locks = HostFolderLocks();
};

// Where the register goes. Fixed when the program is built.
struct ServerSettings {
  std::string address;
  std::string port = "21";
};

void ProcessingRun(RunWindow& window, const RunServices& services, const ServerSettings& server);
