// The processing run (Button2Click's logic): LCHET updates of the ticked
// lists, the combined table, the imports, the remap, the dump, the register
// and, on the operator's consent, the upload; then the check list is
// refilled. From before the first list is changed until the refill, the
// run holds its directory's lock, and every ticked list is held against
// other writers: a directory another run holds (FolderBusyError) or a list
// another program holds (TableInUseError) stops the run before anything is
// changed. Nothing is caught: an error ends the run at its step, what was
// done stays done, and the refill is skipped. Each register's way is
// written to the journal of sent registers (send_journal.h): a No at the
// summary, and the upload's events; after Yes, a register the journal
// shows sent within 7 days is sent again only when the operator agrees
// once more. A journal that fails never stops the run: its failure goes
// to the window (JournalProblems), which tells it after the run's dialogs.
// The window is reached only through RunWindow (what the run shows the
// operator and reads from the window; every step reads the layout check
// box when it runs), its components through RunServices, whose objects
// must outlive the run.
#pragma once

#include <string>
#include <vector>

#include "dbase/query.h"
#include "platform/folder_lock.h"
#include "register/import_view.h"
#include "register/operator_dialogs.h"
#include "transfer/send_journal.h"

class FtpClient;
class Clock;

// The window as the run sees it: its message boxes, Button2's caption and
// the progress bar, the ticks, the layout check box and the file list.
class RunWindow : public OperatorDialogs, public ImportView, public JournalProblems {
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
// of the journal's lines, the journal of sent registers and the folders'
// locks.
struct RunServices {
  Query& Query1;
  Query& Query2;
  FtpClient& ftp;
  const Clock& clock;
  SendJournal& journal;
  FolderLocks& locks = HostFolderLocks();
};

// Where the register goes. Fixed when the program is built.
struct ServerSettings {
  std::string address;
  std::string port = "21";
};

void ProcessingRun(RunWindow& window, const RunServices& services, const ServerSettings& server);

// The question before a register is sent again: "Этот реестр уже передан
// ДД.ММ.ГГГГ в ЧЧ:ММ:СС как <remote name>.\nПередать его ещё раз?".
std::string RepeatQuestion(const JournalLine& sent);
std::string RepeatCaption();  // "Повторная передача"
