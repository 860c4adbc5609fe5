// Form1Core: what the one window does, written once without a toolkit. It
// owns the components its handlers use (OpenDialog1, Database1, Query1, ftp,
// FileListBox1, Query2, the previous key) and reaches the shell's controls
// only through FormShell. A shell binds its events to the entry points: the
// window's own first showing → Shown (before it appears), a button's click
// → Clicked, the key-downs of the window and of CheckListBox1 (never of
// another control) → KeyDown as virtual-key codes, a close request →
// CanClose, an item of the menus it builds from Menu() (the check list's
// context menu, the window's system menu where there is one) → Chosen. Each entry point runs its
// handler inside the default error dialog: whatever it raises is shown and the entry point returns.
// A journal of sent registers that fails is told once after the command's
// own dialogs (an error's included), in a warning box.
// While a command runs, further commands are ignored and closing is refused (the upload's waits
// call ftp.OnWait, which the shell sets to dispatch its events). One thread; the shell's parts must
// outlive the form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbase/query.h"
#include "form/archive_extraction.h"
#include "form/form_shell.h"
#include "ftp/ftp_client.h"
#include "platform/clock.h"
#include "platform/file_list.h"
#include "platform/process.h"
#include "register/processing_run.h"
#include "transfer/send_journal.h"
#include "transfer/send_register.h"

// The components that raise events: a handler's Sender.
enum class FormControl { Form1, Button1, Button2, Button3, Button4, CheckListBox1 };

// The modifier keys held at a key-down, as a set of bits. The shortcuts go
// by the sequence of key-downs alone and ignore it.
using ShiftState = unsigned;
inline constexpr ShiftState kShiftKey = 1, kAltKey = 2, kCtrlKey = 4;

// The commands of the window's menus, and their captions (1251).
enum class FormCommand { About, Journal };
struct FormMenuItem {
  FormCommand command;
  std::string caption;
};
// The check list's context menu; the Win32 window adds the same items to
// its system menu.
std::vector<FormMenuItem> Menu();

// The account's journal of sent registers; empty when the account has no
// data folder (every line then fails and is told).
std::string DefaultJournalPath();

// Where the window sends registers, unpacks archives and journals what it
// sent (the account's journal unless a test hands in its own).
struct FormSettings {
  ServerSettings server;
  WorkFolder work = DefaultWorkFolder();
  std::string journal = DefaultJournalPath();
};
// The server fixed when the program is built (port 21), the default folder.
FormSettings DefaultFormSettings();

class Form1Core : private RunView, private ExtractionWindow, private JournalProblems {
 public:
  explicit Form1Core(FormShell shell, FormSettings settings = DefaultFormSettings());
  ~Form1Core() override;
  Form1Core(const Form1Core&) = delete;
  Form1Core& operator=(const Form1Core&) = delete;

  // The shell's events. None of them raises.
  void Shown();                      // FormShow; not for a restore from the task bar
  void Clicked(FormControl button);  // Button1 → FormShow, Button2/3/4 → ButtonNClick
  // `from` is Form1 or CheckListBox1; `key` a virtual-key code (Alt 18,
  // Shift 16, a letter its upper-case code, Space 32, 0 for an unknown key).
  void KeyDown(FormControl from, uint16_t key, ShiftState shift = 0);
  bool CanClose() const { return !busy_; }
  void Chosen(FormCommand command);  // an item of Menu()

  // The handlers, as the events run them; they raise.
  void FormShow(FormControl Sender);      // choose a file, list its directory
  void Button2Click(FormControl Sender);  // Button2Action, unless a command runs
  void Button3Click(FormControl Sender);  // tick every item, unless a command runs
  void Button4Click(FormControl Sender);  // Button4Action, unless a command runs
  // The "О программе" box: the build, the server and the working folder
  // (about.h), unless a command runs.
  void AboutClick(FormControl Sender);
  // "Журнал отправки…": the journal's lines, newest first, in a table
  // (date, time, event, register's name, count, total, lists), unless a
  // command runs.
  void JournalClick(FormControl Sender);
  // Alt then Z ticks all, Alt then X processes, Alt then C chooses a file;
  // F1 shows the "О программе" box. Every key-down becomes the previous
  // key, also when its shortcut raises. Key is never changed.
  void CheckListBox1KeyDown(FormControl Sender, uint16_t& Key, ShiftState Shift);

  // What Button2 and Button4 do, run as commands; tests may replace them.
  // At first: RunProcessing and Unpack.
  std::function<void(FormControl Sender)> Button2Action;
  std::function<void(FormControl Sender)> Button4Action;
  // The processing run on the ticked lists of FileListBox1's directory,
  // the register handed to the server's upload; a run that goes to its end
  // refills the check list before it lets the directory go.
  void RunProcessing();
  void Unpack();  // the first ticked archive into the working folder

  // Captions (file name bytes) of the ticked items, in list order.
  std::vector<std::string> TickedNames() const;
  int32_t PreviousKey() const { return previousKey_; }
  bool Busy() const { return busy_; }
  const FormSettings& Settings() const { return settings_; }
  const Clock& LocalClock() const { return clock_; }
  SendJournal& Journal() { return journal_; }

  // The components, in the window's declared order.
  OpenDialog OpenDialog1;
  Database Database1{HostFileSystem()};  // the tables both queries write
  Query Query1{Database1};
  FtpClient ftp;
  FileList FileListBox1;
  Query Query2{Database1};

 private:
  void guarded(const std::function<void()>& handler);
  // Runs `body` unless another command is under way, marking the form busy.
  void command(const std::function<void()>& body);
  void chooseFile();

  // FileListBox1 re-reads its directory; its items replace the check list's.
  void RefillCheckList();
  // RunView: what the processing run shows and reads.
  DialogAnswer MessageBox(const std::string& text, const std::string& caption,
                          DialogButtons buttons, DialogIcon icon) override;
  void SetButton2Caption(const std::string& caption) override;
  void SetProgressMin(int value) override;
  void SetProgressMax(int value) override;
  void SetProgressPosition(int value) override;
  int ProgressPosition() const override;
  void Repaint() override;
  bool LayoutFlag() override;
  // ExtractionWindow: what the unpacking reads and refills.
  std::optional<std::string> FirstTickedName() override;
  std::string OpenDialogFileName() override;
  FileList& HiddenFileList() override;
  void CopyFileListToCheckList() override;
  // JournalProblems: the first failure of a command, told after it.
  void JournalFailed(const std::string& text) override;
  void tellJournalProblem();

  FormShell shell_;
  FormSettings settings_;
  SystemClock clock_;
  FileSendJournal journal_;
  std::string journalProblem_;
  HostProcessRunner processes_;
  int32_t previousKey_ = 0;
  bool busy_ = false;
};
