/*
 * Maps the window's clicks, menu items and key sequences to handlers through three tables, and
 * runs each handler through guarded: RunHandler first, then any journal failure is told. The
 * command method lets only one command run at a time, using busy_ and a destructor that clears it
 * even when the body throws. The RunView, ExtractionWindow and JournalProblems members forward to
 * the shell's parts.
 */
#include "form/form1_core.h"

#include "form/about.h"
#include "form/error_dialog.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "register/text.h"

namespace {

constexpr uint16_t kAlt = 18;
constexpr uint16_t kF1 = 112;

// The shortcuts: a letter's key-down right after Alt's runs its handler.
struct Shortcut {
  uint16_t letter;
  void (Form1Core::*handler)(FormControl Sender);
};
// Letters are upper-case key codes. Their order here does not matter, since each code appears
// once.
constexpr Shortcut kShortcuts[] = {
    {90, &Form1Core::Button3Click},  // Z: tick all
    {88, &Form1Core::Button2Click},  // X: process
    {67, &Form1Core::FormShow},      // C: choose a file
};

// The menus' commands.
struct MenuCommand {
  FormCommand command;
  const char* caption;  // as written here, UTF-8
  void (Form1Core::*handler)(FormControl Sender);
};
// Menu() turns each caption into 1251 text, and this order is the menu's order.
constexpr MenuCommand kMenu[] = {
    {FormCommand::About, "О программе…", &Form1Core::AboutClick},
    {FormCommand::Journal, "Журнал отправки…", &Form1Core::JournalClick},
};

// The buttons' clicks.
struct Binding {
  FormControl button;
  void (Form1Core::*handler)(FormControl Sender);
};
// Button1 shares FormShow with the window's first showing. A control missing from this table makes
// Clicked do nothing.
constexpr Binding kClicks[] = {
    {FormControl::Button1, &Form1Core::FormShow},
    {FormControl::Button2, &Form1Core::Button2Click},
    {FormControl::Button3, &Form1Core::Button3Click},
    {FormControl::Button4, &Form1Core::Button4Click},
};

}  // namespace

std::vector<FormMenuItem> Menu() {
  std::vector<FormMenuItem> items;
  for (const MenuCommand& m : kMenu) items.push_back({m.command, Cp1251(m.caption)});
  return items;
}

FormSettings DefaultFormSettings() { return {ServerSettings{ThisBuild().serverAddress, "21"}}; }

std::string DefaultJournalPath() {
  try {
    // Only an Error becomes an empty path; any other exception leaves the call.
    return AccountJournalPath();
  } catch (const Error&) {
    return "";
  }
}

// OpenDialog1 is declared before shell_, so it must take the `shell` parameter. The journal_
// member is declared after settings_, so it can read settings_.journal.
Form1Core::Form1Core(FormShell shell, FormSettings settings)
    : OpenDialog1(shell.dialogs),
      shell_(shell),
      settings_(std::move(settings)),
      journal_(settings_.journal) {
  Button2Action = [this](FormControl) { RunProcessing(); };
  Button4Action = [this](FormControl) { Unpack(); };
}

Form1Core::~Form1Core() = default;

void Form1Core::guarded(const std::function<void()>& handler) {
  RunHandler(shell_.dialogs, handler);
  tellJournalProblem();
}

void Form1Core::JournalFailed(const std::string& text) {
  // Only the first failure is kept until it is told, so later failures of the same command are
  // dropped.
  if (journalProblem_.empty()) journalProblem_ = text;
}

// Not while a command runs (an event dispatched by the upload's waits):
// the command's own end tells it, after its dialogs.
void Form1Core::tellJournalProblem() {
  if (busy_ || journalProblem_.empty()) return;
  const std::string text = std::move(journalProblem_);
  // The moved-from string is not guaranteed to be empty, so it is cleared so that the next failure
  // is recorded again.
  journalProblem_.clear();
  // The warning box runs inside RunHandler too, so an error it raises is shown instead of escaping
  // the entry point.
  RunHandler(shell_.dialogs, [&] {
    shell_.dialogs.MessageBox(text, Cp1251("Журнал отправки"), DialogButtons::Ok,
                              DialogIcon::Warning);
  });
}

void Form1Core::Shown() {
  guarded([this] { FormShow(FormControl::Form1); });
}

void Form1Core::Clicked(FormControl button) {
  for (const Binding& b : kClicks)
    if (b.button == button) guarded([&] { (this->*b.handler)(button); });
}

void Form1Core::KeyDown(FormControl from, uint16_t key, ShiftState shift) {
  // `key` is this call's own copy, so the reference that CheckListBox1KeyDown takes never reaches
  // the shell.
  guarded([&] { CheckListBox1KeyDown(from, key, shift); });
}

void Form1Core::Chosen(FormCommand command) {
  for (const MenuCommand& m : kMenu)
    if (m.command == command) guarded([&] { (this->*m.handler)(FormControl::Form1); });
}

void Form1Core::command(const std::function<void()>& body) {
  // A command started while another runs, for example from an event dispatched during the upload's
  // waits, is dropped without a message.
  if (busy_) return;
  busy_ = true;
  struct Idle {
    bool& busy;
    // Resets even when `body` throws, so after the error dialog the next command runs and guarded
    // can tell the journal problem.
    ~Idle() { busy = false; }
  } idle{busy_};
  body();
}

void Form1Core::FormShow(FormControl) {
  command([this] { chooseFile(); });
}

void Form1Core::chooseFile() {
  // Both lists are emptied first, so a cancelled dialog leaves the window with no items.
  shell_.checkList.AssignItems({});
  FileListBox1.Clear();
  if (!OpenDialog1.Execute()) return;
  FileListBox1.SetDirectory(DirectoryOfPath(OpenDialog1.FileName));
  FileListBox1.Update();
  CopyFileListToCheckList();
}

void Form1Core::Button2Click(FormControl Sender) {
  command([&] {
    if (Button2Action) Button2Action(Sender);
  });
}

void Form1Core::Button3Click(FormControl) {
  // Ticking is not a command, so this handler checks busy_ itself and does not mark the form busy.
  if (busy_) return;
  // The count is read again on every pass.
  for (int i = 0; i < shell_.checkList.Count(); ++i) shell_.checkList.SetChecked(i, true);
}

void Form1Core::Button4Click(FormControl Sender) {
  command([&] {
    if (Button4Action) Button4Action(Sender);
  });
}

void Form1Core::AboutClick(FormControl) {
  command([this] {
    std::string text;
    for (const std::string& line :
         AboutLines(ThisBuild(), settings_.server, settings_.work, settings_.journal))
      text += (text.empty() ? "" : "\n") + line;
    shell_.dialogs.MessageBox(text, AboutCaption(), DialogButtons::Ok, DialogIcon::None);
  });
}

void Form1Core::JournalClick(FormControl) {
  command([this] {
    std::vector<JournalLine> lines;
    try {
      lines = journal_.Read();
    } catch (const Error& e) {
      // A failed read is not an error box: it becomes the warning told once busy_ is reset.
      JournalFailed(Cp1251("Не удалось прочитать журнал отправки: ") + e.what());
      return;
    }
    TableDialog table{
        Cp1251("Журнал отправки"),
        {Cp1251("Дата"), Cp1251("Время"), Cp1251("Событие"), Cp1251("Реестр на сервере"),
         Cp1251("Записей"), Cp1251("Сумма"), Cp1251("Списки")},
        {}};
    // Rows go in the reverse of Read's order, so the last line read becomes the first row.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
      table.rows.push_back({JournalDate(line->when.date), JournalTime(line->when),
                            SendEventText(line->event), line->registerName, line->recordCount,
                            line->total, line->lists});
    shell_.dialogs.ShowTable(table);
  });
}

void Form1Core::CheckListBox1KeyDown(FormControl Sender, uint16_t& Key, ShiftState) {
  // Every key-down becomes the previous key, also when a shortcut's handler
  // raises: otherwise a failed run would start again on the next letter.
  struct RememberKey {
    int32_t& previous;
    const uint16_t& key;
    // Runs after the shortcut test below, so that test still sees the key before this one. For Alt
    // (18) then X (88), the second call finds 18 there and processes.
    ~RememberKey() { previous = key; }
  } remember{previousKey_, Key};
  // Each test on its own; they test different letters, so one fires at most.
  for (const Shortcut& s : kShortcuts)
    if (Key == s.letter && previousKey_ == kAlt) (this->*s.handler)(Sender);
  // F1 does not depend on the previous key, and AboutClick ignores it while a command runs.
  if (Key == kF1) AboutClick(Sender);
}

void Form1Core::RunProcessing() {
  // The upload lives only for this run.
  ServerUpload upload(ftp, clock_, journal_, *this, settings_.server);
  // Binding `run` in the if keeps it alive while the check list is refilled.
  if (const FinishedRun run = ProcessingRun(TickedNames(), FileListBox1.Directory(), *this,
                                            RunServices{Query1, Query2, upload}))
    RefillCheckList();
}

std::vector<std::string> Form1Core::TickedNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < shell_.checkList.Count(); ++i)
    if (shell_.checkList.Checked(i)) names.push_back(shell_.checkList.Items(i));
  return names;
}

void Form1Core::Unpack() { ExtractArchive(*this, settings_.work, processes_); }

// RunView

DialogAnswer Form1Core::MessageBox(const std::string& text, const std::string& caption,
                                   DialogButtons buttons, DialogIcon icon) {
  return shell_.dialogs.MessageBox(text, caption, buttons, icon);
}
void Form1Core::SetButton2Caption(const std::string& caption) {
  shell_.progress.SetButton2Caption(caption);
}
void Form1Core::SetProgressMin(int value) { shell_.progress.SetProgressMin(value); }
void Form1Core::SetProgressMax(int value) { shell_.progress.SetProgressMax(value); }
void Form1Core::SetProgressPosition(int value) { shell_.progress.SetProgressPosition(value); }
int Form1Core::ProgressPosition() const { return shell_.progress.ProgressPosition(); }
void Form1Core::Repaint() { shell_.progress.Repaint(); }

bool Form1Core::LayoutFlag() { return shell_.layoutBox.Checked(); }
void Form1Core::RefillCheckList() {
  FileListBox1.Update();
  CopyFileListToCheckList();
}

// ExtractionWindow

std::optional<std::string> Form1Core::FirstTickedName() {
  // Returns the first ticked item in list order, or nullopt when nothing is ticked.
  for (int i = 0; i < shell_.checkList.Count(); ++i)
    if (shell_.checkList.Checked(i)) return shell_.checkList.Items(i);
  return std::nullopt;
}
std::string Form1Core::OpenDialogFileName() { return OpenDialog1.FileName; }
FileList& Form1Core::HiddenFileList() { return FileListBox1; }
void Form1Core::CopyFileListToCheckList() { shell_.checkList.AssignItems(FileListBox1.Items()); }
