// The form without any window: the shell's check list, check box, caption,
// bar and dialogs held in memory, real directories, real payment lists and
// a real FTP server where a run is involved.
#include "form/form1_core.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>

#include "form/about.h"
#include "form/scripted_dialogs.h"
#include "form/shortcut_cases.h"
#include "ftp/fault_ftp_server.h"
#include "ftp/ftp_test_server.h"
#include "platform/account.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/folder_lock.h"
#include "platform/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;
using Ticks = std::vector<bool>;

// The shell's check list held in a vector: the form reaches it only through CheckListView, while
// the tests read every name and tick at once and tick items by name as the operator would.
class MemoryCheckList : public CheckListView {
 public:
  // onAssign runs before the old items are dropped, so a hook sees the moment of a refill with the
  // list still as it was; every new item then starts unticked.
  void AssignItems(const Names& names) override {
    if (onAssign) onAssign();
    items.clear();
    for (const auto& n : names) items.push_back({n, false});
  }
  int Count() const override { return static_cast<int>(items.size()); }
  // items.at throws std::out_of_range for an index outside 0 .. Count()-1, so a form reading past
  // the list fails the test instead of reading past the vector.
  std::string Items(int index) const override { return items.at(index).name; }
  bool Checked(int index) const override { return items.at(index).ticked; }
  void SetChecked(int index, bool checked) override { items.at(index).ticked = checked; }

  Names All() const {
    Names names;
    for (const auto& i : items) names.push_back(i.name);
    return names;
  }
  Ticks AllTicks() const {
    Ticks ticks;
    for (const auto& i : items) ticks.push_back(i.ticked);
    return ticks;
  }
  // Ticks every item of that name; a name absent from the list changes nothing, so a step naming
  // an unlisted file ticks nothing.
  void Tick(const std::string& name) {
    for (auto& i : items)
      if (i.name == name) i.ticked = true;
  }

  struct Item {
    std::string name;
    bool ticked;
  };
  std::vector<Item> items;
  // Left empty by default; the folder-lock test sets it to probe the lock at the refill and clears
  // it afterwards.
  std::function<void()> onAssign;  // before the items are replaced
};

// The layout flag stays false unless a test sets `checked`.
class MemoryLayoutBox : public LayoutBoxView {
 public:
  bool Checked() const override { return checked; }
  bool checked = false;
};

// Records only the last caption, range and position, with no clamping and no throttling, unlike
// ImportProgress; Repaint does nothing.
class MemoryImportView : public ImportView {
 public:
  void SetButton2Caption(const std::string& c) override { caption = c; }
  void SetProgressMin(int value) override { min = value; }
  void SetProgressMax(int value) override { max = value; }
  void SetProgressPosition(int value) override { position = value; }
  int ProgressPosition() const override { return position; }
  void Repaint() override {}
  std::string caption = Cp1251("Обработать");
  int min = 0, max = 100, position = 0;
};

// Each test gets its own folder of files, its own journal folder, and shell parts in memory that
// outlive every form made over them.
class FormTest : public testing::Test {
 protected:
  // Choosing a file makes its folder the process's current directory. The destructor body runs
  // before the members are destroyed, so the old directory is back before tmp_ goes.
  ~FormTest() override { fs::current_path(start_); }

  // A one-byte file: only its name matters to the listing.
  void File(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  // The form, shown: the open dialog answers from `answers`.
  Form1Core& Open(std::deque<std::optional<std::string>> answers,
                  FormSettings settings = DefaultFormSettings()) {
    // Each open dialog takes the front answer; nullopt is a cancel. emplace destroys any form made
    // before, so a test can call Open again over the same shell parts.
    dialogs_.answers = std::move(answers);
    settings.journal = Journal();  // the test's own, never the account's
    form_.emplace(FormShell{list_, layout_, progress_, dialogs_}, std::move(settings));
    form_->Shown();
    return *form_;
  }

  // journals_ is part of the name: journal0.csv for a plain form, journal1.csv after the first
  // OpenOnSamples, so each such form starts a fresh file.
  std::string Journal() const {
    return (journalDir_.Path() / "kvoter" / ("journal" + std::to_string(journals_) + ".csv"))
        .string();
  }

  // Members are initialised in declaration order: start_ comes first so it captures the directory
  // before anything changes it, and dir_ follows tmp_ because it is read from it.
  fs::path start_ = fs::current_path();
  TempDir tmp_{"form_"};
  TempDir journalDir_{"journal_"};
  int journals_ = 0;
  fs::path dir_ = tmp_.Path();
  MemoryCheckList list_;
  MemoryLayoutBox layout_;
  MemoryImportView progress_;
  ScriptedDialogs dialogs_;
  // Optional, so Open can replace the form and a test can reset it while the shell parts stay.
  std::optional<Form1Core> form_;
};

// --- Choosing a file -------------------------------------------------------

TEST_F(FormTest, ChoosingAFileListsItsDirectoryAndCancelEmptiesBothLists) {
  for (const char* name : {"b.dbf", "A.DBF", "c.txt"}) File(name);
  // A subfolder that must not appear: every expected listing holds plain files only.
  fs::create_directory(dir_ / "Sub");
  // The file-list box's hidden copy: what the check list is filled from.
  const auto listed = [&] { return form_->FileListBox1.Items(); };
  // Each step first ticks names and may make a file, then answers the open dialog and clicks
  // Button1; afterwards both lists must equal `shown`, with no item ticked.
  struct Step {
    const char* what;
    std::optional<std::string> answer;  // nullopt: cancel
    std::vector<std::string> tickFirst;
    const char* newFile;  // made before the step, or nullptr
    Names shown;
  };
  // The third step ticks two items and adds new.dbf before choosing from the same folder, so it
  // shows the list is read from disk again and the ticks are dropped; the last step cancels after
  // a choice and expects both lists emptied.
  const Step steps[] = {
      {"cancel at start", std::nullopt, {}, nullptr, {}},
      {"a file: every plain file, unticked",
       PathOf("b.dbf"),
       {},
       nullptr,
       {"A.DBF", "b.dbf", "c.txt"}},
      {"the same folder again: rebuilt, ticks gone",
       PathOf("c.txt"),
       {"A.DBF", "c.txt"},
       "new.dbf",
       {"A.DBF", "b.dbf", "c.txt", "new.dbf"}},
      {"cancel after a choice: both lists empty", std::nullopt, {"b.dbf"}, nullptr, {}},
  };
  // The first step's dialog is the one Shown opens, so its answer goes to Open and the loop clicks
  // nothing for it.
  Open({steps[0].answer});
  for (const Step& s : steps) {
    if (&s != &steps[0]) {
      for (const auto& name : s.tickFirst) list_.Tick(name);
      if (s.newFile) File(s.newFile);
      dialogs_.answers = {s.answer};
      form_->Clicked(FormControl::Button1);
    }
    EXPECT_EQ(list_.All(), s.shown) << s.what;
    EXPECT_EQ(list_.AllTicks(), Ticks(s.shown.size(), false)) << s.what;
    EXPECT_EQ(listed(), s.shown) << s.what;
  }
  // One open from Shown and three from Button1; not even a cancel shows a message box.
  EXPECT_EQ(dialogs_.opens, 4);
  EXPECT_TRUE(dialogs_.shown.empty());
  // The folder stays the last one chosen, as does the dialog's file name.
  EXPECT_EQ(form_->FileListBox1.Directory(), dir_.string());
  EXPECT_EQ(fs::current_path(), dir_);
  // The last step was a cancel, yet the file name stays the one chosen before it.
  EXPECT_EQ(form_->OpenDialog1.FileName, PathOf("c.txt"));
}

// "plain" is a file, so "plain/x.dbf" names a folder that is a file.
TEST_F(FormTest, AFolderThatCannotBeEnteredIsReportedAndLeavesTheListsEmpty) {
  File("a.dbf");
  File("plain");
  struct Case {
    const char* what;
    std::string chosen;
    std::string folder;  // named by the message
  };
  const Case cases[] = {
      {"a missing folder", (dir_ / "gone" / "x.dbf").string(), (dir_ / "gone").string()},
      {"a file in place of the folder", (dir_ / "plain" / "x.dbf").string(),
       (dir_ / "plain").string()},
  };
  // The first choice fills both lists, so the first failing case also shows that a failure empties
  // lists that were full.
  Open({PathOf("a.dbf")});
  for (const Case& c : cases) {
    // Cleared per case so shown[0] is this case's box.
    dialogs_.shown.clear();
    dialogs_.answers = {c.chosen};
    form_->Clicked(FormControl::Button1);
    ASSERT_EQ(dialogs_.shown.size(), 1u) << c.what;
    const auto& shown = dialogs_.shown[0];
    EXPECT_NE(shown.text.find(c.folder), std::string::npos) << c.what << ": " << shown.text;
    EXPECT_EQ(shown.text.back(), '.') << c.what;
    EXPECT_EQ(shown.caption, "kvoter") << c.what;
    EXPECT_EQ(shown.buttons, DialogButtons::Ok) << c.what;
    EXPECT_EQ(shown.icon, DialogIcon::Error) << c.what;
    EXPECT_EQ(list_.Count(), 0) << c.what;
    EXPECT_EQ(form_->FileListBox1.Count(), 0) << c.what;
    EXPECT_FALSE(form_->Busy()) << c.what;
  }
  // The window goes on: the next choice lists again.
  dialogs_.answers = {PathOf("a.dbf")};
  form_->Clicked(FormControl::Button1);
  // The failures left nothing behind: the listing is the folder's two plain files.
  EXPECT_EQ(list_.All(), (Names{"a.dbf", "plain"}));
}

// --- Ticking all -----------------------------------------------------------

TEST_F(FormTest, TickAllTicksEveryItemAndDoesNothingOnAnEmptyList) {
  for (const char* name : {"a.dbf", "b.dbf", "c.dbf"}) File(name);
  struct Case {
    const char* what;
    bool filled;
    std::vector<std::string> tickedBefore;
    Ticks after;
  };
  // The empty case cancels at Shown, so Button3 meets an empty list and must neither tick nor
  // report anything.
  const Case cases[] = {
      {"empty list", false, {}, {}},
      {"none ticked", true, {}, {true, true, true}},
      {"one ticked stays ticked", true, {"b.dbf"}, {true, true, true}},
      {"all ticked", true, {"a.dbf", "b.dbf", "c.dbf"}, {true, true, true}},
  };
  for (const Case& c : cases) {
    // Every case makes a new form; a non-empty case lists the three files unticked before its own
    // ticks are set.
    Open({c.filled ? std::optional(PathOf("a.dbf")) : std::nullopt});
    for (const auto& name : c.tickedBefore) list_.Tick(name);
    form_->Clicked(FormControl::Button3);
    EXPECT_EQ(list_.AllTicks(), c.after) << c.what;
    EXPECT_TRUE(dialogs_.shown.empty()) << c.what;
  }
}

// --- Shortcuts -------------------------------------------------------------

using namespace shortcut_cases;

TEST_F(FormTest, ShortcutsFireOnTheLetterRightAfterAlt) {
  File("a.dbf");
  File("b.dbf");
  // Each case sends its keys to one control of a fresh form with a.dbf's folder listed and counts
  // runs, ticks, opens and the key remembered.
  for (const ShortcutCase& c : kShortcuts) {
    // The second answer serves an open that a case's keys may start; opens are counted from
    // opensBefore.
    Open({PathOf("a.dbf"), PathOf("b.dbf")});
    EXPECT_EQ(form_->PreviousKey(), 0) << c.what;
    int runs = 0;
    // The run is replaced by a counter that also checks the sender is the control the keys went
    // to.
    form_->Button2Action = [&](FormControl sender) {
      EXPECT_EQ(sender, c.from) << c.what;
      ++runs;
    };
    const int opensBefore = dialogs_.opens;
    for (const uint16_t key : c.keys) form_->KeyDown(c.from, key);
    EXPECT_EQ(runs, c.runs) << c.what;
    EXPECT_EQ(list_.AllTicks(), Ticks(2, c.allTicked)) << c.what;
    EXPECT_EQ(dialogs_.opens - opensBefore, c.opens) << c.what;
    EXPECT_EQ(form_->PreviousKey(), c.previousKey) << c.what;
    EXPECT_TRUE(dialogs_.shown.empty()) << c.what;
  }
}

TEST_F(FormTest, AFailingShortcutIsReportedAndItsLetterStillBecomesThePreviousKey) {
  Open({std::nullopt});
  int runs = 0;
  form_->Button2Action = [&](FormControl) {
    ++runs;
    throw Error("stop!");
  };
  // The handler itself raises, leaves the key as it was and remembers it.
  uint16_t key = kAlt;
  // Called directly, the handler takes the key by reference; after Alt, the X starts the run,
  // whose Error leaves the handler with the key unchanged and X remembered.
  form_->CheckListBox1KeyDown(FormControl::CheckListBox1, key, kAltKey);
  key = kX;
  EXPECT_THROW(form_->CheckListBox1KeyDown(FormControl::CheckListBox1, key, kAltKey), Error);
  EXPECT_EQ(key, kX);
  EXPECT_EQ(form_->PreviousKey(), kX);
  // Through the event: shown, and a second X does not start it again.
  for (const uint16_t k : {kAlt, kX, kX}) form_->KeyDown(FormControl::CheckListBox1, k, kAltKey);
  EXPECT_EQ(runs, 2);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  // '!' sorts before '.', so no dot is added.
  EXPECT_EQ(dialogs_.shown[0].text, "stop!");
  EXPECT_FALSE(form_->Busy());
}

// --- The "О программе" box --------------------------------------------------

TEST_F(FormTest, F1AndTheMenuShowTheAboutBoxWithTheServerAndFolderInUse) {
  ASSERT_EQ(Menu().size(), 2u);
  EXPECT_EQ(Menu()[0].caption, Cp1251("О программе…"));
  EXPECT_EQ(Menu()[1].caption, Cp1251("Журнал отправки…"));
  // The expected text is built from the same pieces the box is: the version, the third line
  // AboutLines gives for this server and work pair, the server as host:port, the work pair's
  // second folder and this form's journal path.
  const FormSettings settings{{"127.0.0.1", "2121"}, {dir_.string(), PathOf("unpacked")}};
  const std::string expected = Cp1251("Обработка dbf для kvoter\nВерсия: ") + ThisBuild().version +
                               "\n" + AboutLines(ThisBuild(), settings.server, settings.work)[2] +
                               Cp1251("\nСервер приёма: 127.0.0.1:2121\nРабочая папка: ") +
                               PathOf("unpacked") + Cp1251("\nЖурнал отправки: ") + Journal();
  struct Case {
    const char* what;
    std::function<void(Form1Core&)> act;
    int32_t previousKey;
  };
  // F1 is remembered as the previous key whether or not Alt came before; the menu leaves the fresh
  // form's 0.
  const Case cases[] = {
      {"F1 on the list", [](Form1Core& f) { f.KeyDown(FormControl::CheckListBox1, kF1); }, kF1},
      {"F1 on the window", [](Form1Core& f) { f.KeyDown(FormControl::Form1, kF1); }, kF1},
      {"Alt F1",
       [](Form1Core& f) {
         f.KeyDown(FormControl::CheckListBox1, kAlt);
         f.KeyDown(FormControl::CheckListBox1, kF1);
       },
       kF1},
      {"the menu's item", [](Form1Core& f) { f.Chosen(Menu()[0].command); }, 0},
  };
  for (const Case& c : cases) {
    // A fresh form per case, cancelled at Shown, so the only box shown is the one the case opens.
    Open({std::nullopt}, settings);
    dialogs_.shown.clear();
    c.act(*form_);
    ASSERT_EQ(dialogs_.shown.size(), 1u) << c.what;
    const auto& box = dialogs_.shown[0];
    EXPECT_EQ(box.caption, Cp1251("О программе")) << c.what;
    // On failure the 1251 text is printed as UTF-8 to be readable.
    EXPECT_EQ(box.text, expected) << c.what << ": " << Cp1251ToUtf8(box.text);
    EXPECT_EQ(box.buttons, DialogButtons::Ok) << c.what;
    EXPECT_EQ(box.icon, DialogIcon::None) << c.what;
    EXPECT_EQ(form_->PreviousKey(), c.previousKey) << c.what;
    EXPECT_FALSE(form_->Busy()) << c.what;
  }
  // F1 is no letter: after it, X alone does nothing.
  int runs = 0;
  form_->Button2Action = [&](FormControl) { ++runs; };
  // F1 becomes the previous key, so the X after it does not follow Alt and nothing runs.
  for (const uint16_t key : {kAlt, kF1, kX}) form_->KeyDown(FormControl::CheckListBox1, key);
  EXPECT_EQ(runs, 0);
}

// --- The default error dialog ----------------------------------------------

TEST_F(FormTest, WhatLeavesAnEventIsShownWithADotWhenItsLastByteSortsAfterIt) {
  struct Message {
    std::function<void()> raise;
    std::string shown;
  };
  // The dot goes on only when the last byte sorts after '.': 'c' and '/' get one, while '.', '!'
  // and '-' do not, and an empty text stays empty. The Cyrillic text gets a dot, so its bytes,
  // above 0x7F in code page 1251, must sort as unsigned. A std::exception shows its what();
  // anything else shows a fixed text.
  const Message messages[] = {
      {[] { throw InOutError("Cannot open abc"); }, "Cannot open abc."},
      {[] { throw Error("Done."); }, "Done."},
      {[] { throw Error("stop!"); }, "stop!"},  // '!' sorts before '.'
      {[] { throw Error("x-"); }, "x-"},
      {[] { throw Error("x/"); }, "x/."},
      {[] { throw Error(""); }, ""},
      {[] { throw Error(Cp1251("Ошибка")); }, Cp1251("Ошибка.")},
      {[] { throw std::runtime_error("other"); }, "other."},
      {[] { throw 42; }, "Unknown error."},
  };
  struct Event {
    const char* what;
    std::function<void(Form1Core&)> raise;
  };
  const Event events[] = {
      {"Button2", [](Form1Core& f) { f.Clicked(FormControl::Button2); }},
      {"Button4", [](Form1Core& f) { f.Clicked(FormControl::Button4); }},
      {"Alt X",
       [](Form1Core& f) {
         f.KeyDown(FormControl::CheckListBox1, kAlt);
         f.KeyDown(FormControl::CheckListBox1, kX);
       }},
  };
  Open({std::nullopt});
  for (const Event& e : events) {
    for (const Message& m : messages) {
      dialogs_.shown.clear();
      // One action for both buttons, so each event raises the same message through its own path; m
      // is captured by reference and lives through the inner loop's body.
      form_->Button2Action = form_->Button4Action = [&](FormControl) { m.raise(); };
      e.raise(*form_);
      ASSERT_EQ(dialogs_.shown.size(), 1u) << e.what << ": " << m.shown;
      EXPECT_EQ(dialogs_.shown[0].text, m.shown) << e.what;
      EXPECT_EQ(dialogs_.shown[0].caption, "kvoter") << e.what;
      EXPECT_EQ(dialogs_.shown[0].buttons, DialogButtons::Ok) << e.what;
      EXPECT_EQ(dialogs_.shown[0].icon, DialogIcon::Error) << e.what;
      EXPECT_FALSE(form_->Busy()) << e.what << ": " << m.shown;
      // After a failed command the form is neither busy nor kept from closing.
      EXPECT_TRUE(form_->CanClose()) << e.what;
    }
  }
}

// --- Commands while one runs -----------------------------------------------

// What the operator can see of the form's commands.
struct Seen {
  // Counts an operator can see; about boxes are counted by the caption of the boxes shown.
  int runs, unpacks, opens, ticked, aboutBoxes;
  // Defaulted equality compares all five fields, so a refused command leaves a snapshot equal to
  // the one before it.
  bool operator==(const Seen&) const = default;
};
// Lets gtest print a Seen in a failure message.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{runs " << s.runs << ", unpacks " << s.unpacks << ", opens " << s.opens << ", ticked "
      << s.ticked << ", about boxes " << s.aboutBoxes << "}";
}

struct Attempt {
  const char* what;
  std::function<void(Form1Core&)> act;
};

// Every command the form takes: the four buttons, three Alt shortcuts on two controls, the show
// event, F1 and the menu's About.
const Attempt kAttempts[] = {
    {"Button1", [](Form1Core& f) { f.Clicked(FormControl::Button1); }},
    {"Button2", [](Form1Core& f) { f.Clicked(FormControl::Button2); }},
    {"Button3", [](Form1Core& f) { f.Clicked(FormControl::Button3); }},
    {"Button4", [](Form1Core& f) { f.Clicked(FormControl::Button4); }},
    {"Alt X",
     [](Form1Core& f) {
       f.KeyDown(FormControl::CheckListBox1, kAlt);
       f.KeyDown(FormControl::CheckListBox1, kX);
     }},
    {"Alt Z",
     [](Form1Core& f) {
       f.KeyDown(FormControl::Form1, kAlt);
       f.KeyDown(FormControl::Form1, kZ);
     }},
    {"Alt C",
     [](Form1Core& f) {
       f.KeyDown(FormControl::CheckListBox1, kAlt);
       f.KeyDown(FormControl::CheckListBox1, kC);
     }},
    {"show", [](Form1Core& f) { f.Shown(); }},
    {"F1", [](Form1Core& f) { f.KeyDown(FormControl::CheckListBox1, kF1); }},
    {"the menu's About", [](Form1Core& f) { f.Chosen(FormCommand::About); }},
};

class BusyTest : public FormTest {
 protected:
  // Copies the two sample registers from KVOTER_SOURCE_DIR/samples into the test folder and makes
  // tmp/kvoter in the FTP server's root, where the tests count the uploaded files.
  BusyTest() {
    const fs::path samples = fs::path(getenv("KVOTER_SOURCE_DIR")) / "samples";
    for (const char* f : {"PENS1.DBF", "PENS2.DBF"}) fs::copy_file(samples / f, dir_ / f);
    fs::create_directories(ftpd_.Root() / "tmp" / "kvoter");
  }
  // The form on the samples' folder with PENS1.DBF ticked; its runs are
  // real, its unpacking only counted.
  void OpenOnSamples() {
    ++journals_;  // each form its own journal: no run here repeats another's send
    // A local server on this fixture's port and the default work folder.
    Open({PathOf("PENS1.DBF")}, {{"127.0.0.1", std::to_string(ftpd_.Port())}, DefaultWorkFolder()});
    // Button2 runs for real and is counted; Button4 is only counted.
    form_->Button2Action = [this](FormControl) {
      ++runs_;
      form_->RunProcessing();
    };
    form_->Button4Action = [this](FormControl) { ++unpacks_; };
    list_.Tick("PENS1.DBF");
  }
  // A snapshot of what the operator can see, compared before, during and after a run.
  Seen Now() const {
    int ticked = 0;
    for (bool t : list_.AllTicks()) ticked += t;
    int aboutBoxes = 0;
    for (const auto& shown : dialogs_.shown) aboutBoxes += shown.caption == AboutCaption();
    return {runs_, unpacks_, dialogs_.opens, ticked, aboutBoxes};
  }

  PyFtpServer ftpd_;
  int runs_ = 0;
  int unpacks_ = 0;
};

TEST_F(BusyTest, CommandsAndClosingAreRefusedWhileARunWaitsAndAcceptedAfter) {
  // The run waits either at the summary box, answered No so nothing is sent, or during the upload
  // after a Yes, where ftp.OnWait fires.
  enum class Moment { AtTheSummary, DuringTheUpload };
  for (const Moment moment : {Moment::AtTheSummary, Moment::DuringTheUpload}) {
    const char* when = moment == Moment::AtTheSummary ? "at the summary" : "during the upload";
    for (const Attempt& a : kAttempts) {
      OpenOnSamples();
      dialogs_.replies = {moment == Moment::AtTheSummary ? DialogAnswer::No : DialogAnswer::Yes};
      std::optional<Seen> before, during;
      bool closable = true, busy = false;
      // `before` makes the attempt happen once, on the first wait only, even if the hook fires
      // again later in the run.
      const auto attempt = [&] {
        if (before) return;
        before = Now();
        busy = form_->Busy();
        closable = form_->CanClose();
        a.act(*form_);
        during = Now();
      };
      if (moment == Moment::AtTheSummary)
        dialogs_.onMessage = attempt;
      else
        form_->ftp.OnWait = attempt;
      form_->Clicked(FormControl::Button2);
      // Hooks cleared so the command tried after the run does not set them off.
      dialogs_.onMessage = nullptr;
      form_->ftp.OnWait = nullptr;

      ASSERT_TRUE(before) << when << ", " << a.what;
      EXPECT_TRUE(busy) << when << ", " << a.what;
      EXPECT_FALSE(closable) << when << ", " << a.what;
      // Unchanged counts: the command was refused while the run waited.
      EXPECT_EQ(*during, *before) << when << ", " << a.what;
      EXPECT_EQ(runs_, 1) << when << ", " << a.what;
      // The one run went through: refilled with its files, nothing ticked.
      EXPECT_EQ(list_.All().size(), 6u) << when << ", " << a.what;
      // Stopped at the summary there is one box; after an upload there is also the result box.
      EXPECT_EQ(dialogs_.shown.size(), moment == Moment::AtTheSummary ? 1u : 2u)
          << when << ", " << a.what << ": " << Cp1251ToUtf8(dialogs_.shown.back().text);

      // After the run, the same command is taken.
      list_.Tick("PENS1.DBF");
      const Seen after = Now();
      EXPECT_TRUE(form_->CanClose()) << when << ", " << a.what;
      a.act(*form_);
      EXPECT_NE(Now(), after) << when << ", " << a.what << " is refused after the run";
      // runs_, unpacks_ and the boxes outlive the form that OpenOnSamples replaces, so they are
      // reset for the next attempt.
      runs_ = unpacks_ = 0;
      dialogs_.shown.clear();
    }
  }
}

// The run's files are listed before another run can take the folder: the
// check list is refilled while the finished run still holds it, and the
// folder is let go after.
TEST_F(BusyTest, TheCheckListIsRefilledWhileTheRunStillHoldsItsFolder) {
  OpenOnSamples();
  dialogs_.replies = {DialogAnswer::No};
  std::vector<bool> heldAtRefill;
  // Taking the lock on the folder throws FolderBusyError while another holder has it; each refill
  // records whether that happened.
  list_.onAssign = [&] {
    try {
      const auto other = HostFolderLocks().Lock(dir_.string());
      heldAtRefill.push_back(false);
    } catch (const FolderBusyError&) {
      heldAtRefill.push_back(true);
    }
  };
  form_->Clicked(FormControl::Button2);
  list_.onAssign = nullptr;
  // Exactly one refill, made while the run still held the folder.
  EXPECT_EQ(heldAtRefill, std::vector<bool>{true});
  EXPECT_EQ(list_.All().size(), 6u);
  EXPECT_TRUE(dialogs_.shown.size() == 1u && dialogs_.shown[0].caption == Cp1251("Список"));
  // After the run the folder can be locked again.
  EXPECT_NO_THROW(HostFolderLocks().Lock(dir_.string()));
}

// --- The journal of sent registers -----------------------------------------

// "Журнал отправки…" shows the journal's lines newest first; the real
// runs wrote them.
TEST_F(BusyTest, TheJournalsTableShowsWhatTheRunsDidNewestFirst) {
  // First run: both registers ticked, No at the summary, so nothing is sent.
  OpenOnSamples();
  list_.Tick("PENS2.DBF");
  dialogs_.replies = {DialogAnswer::No};
  form_->Clicked(FormControl::Button2);
  list_.Tick("PENS1.DBF");  // the refill dropped the ticks
  list_.Tick("PENS2.DBF");
  // Second run: Yes at the summary, the upload goes, and No to the next question.
  dialogs_.replies = {DialogAnswer::Yes, DialogAnswer::No};
  form_->Clicked(FormControl::Button2);
  ASSERT_EQ(std::distance(fs::directory_iterator(ftpd_.Root() / "tmp" / "kvoter"), {}), 2)
      << Cp1251ToUtf8(dialogs_.shown.back().text);
  dialogs_.shown.clear();
  form_->Chosen(FormCommand::Journal);
  EXPECT_TRUE(dialogs_.shown.empty());
  ASSERT_EQ(dialogs_.tables.size(), 1u);
  const TableDialog& table = dialogs_.tables[0];
  EXPECT_EQ(table.caption, Cp1251("Журнал отправки"));
  EXPECT_EQ(table.columns,
            (std::vector<std::string>{Cp1251("Дата"), Cp1251("Время"), Cp1251("Событие"),
                                      Cp1251("Реестр на сервере"), Cp1251("Записей"),
                                      Cp1251("Сумма"), Cp1251("Списки")}));
  ASSERT_EQ(table.rows.size(), 3u);
  // Newest first: the second run's sent row, its started row, then the first run's not-sent row.
  const std::string events[] = {"передан", "передача начата", "не передан"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Cp1251ToUtf8(table.rows[i][2]), events[i]);
    // Both runs sent the same two lists, so every row has the same count, sum and file names.
    EXPECT_EQ(table.rows[i][4], "5");
    EXPECT_EQ(table.rows[i][5], "5517.30");
    EXPECT_EQ(table.rows[i][6], "PENS1.DBF,PENS2.DBF");
  }
  EXPECT_EQ(table.rows[0][0], JournalDate(LocalToday()));
  EXPECT_EQ(table.rows[0][3].substr(0, 4), "7493");
  // The not-sent row names no register on the server.
  EXPECT_EQ(table.rows[2][3], "");
  EXPECT_FALSE(form_->Busy());
}

// A journal that cannot be written never stops the payment: the register
// goes, the run's own dialogs come as ever (an error's included), then one
// warning box tells it. A journal that cannot be read is told the same way
// instead of its table.
TEST_F(BusyTest, AJournalThatFailsIsToldOnceAfterTheRunsDialogsAndThePaymentGoes) {
  const fs::path folder = journalDir_.Path() / "kvoter";
  struct Case {
    const char* name;
    std::function<bool()> spoil;  // false: not possible here
  };
  const Case cases[] = {
      {"a file where the journal's folder should be",
       [&] {
         WriteBytes(folder, "x");
         return true;
       }},
#ifndef _WIN32
      {"a read-only folder",
       [&] {
         fs::create_directories(folder);
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
         return CurrentUserId() != 0;  // nothing stops the superuser
       }},
#endif
  };
  const fs::path inbox = ftpd_.Root() / "tmp" / "kvoter";
  // Each pass empties the inbox and removes the journal's folder; write permission is restored
  // first, so a read-only folder from the pass before can be removed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(inbox);
    fs::create_directories(inbox);
    if (fs::exists(folder)) fs::permissions(folder, fs::perms::owner_all);
    fs::remove_all(folder);
    // A case that cannot spoil the folder here, as for the superuser, is skipped.
    if (!c.spoil()) continue;
    OpenOnSamples();
    dialogs_.shown.clear();
    dialogs_.replies = {DialogAnswer::Yes, DialogAnswer::No};
    form_->Clicked(FormControl::Button2);
    EXPECT_EQ(std::distance(fs::directory_iterator(inbox), {}), 2);  // the payment went
    // The summary, the result, and last the warning.
    ASSERT_EQ(dialogs_.shown.size(), 3u);
    EXPECT_EQ(dialogs_.shown[0].caption, Cp1251("Список"));
    EXPECT_EQ(dialogs_.shown[1].caption, Cp1251("Результат"));
    const auto& warning = dialogs_.shown[2];
    // rfind with position 0 checks that the text starts with this prefix.
    EXPECT_EQ(warning.text.rfind(Cp1251("Не удалось записать журнал отправки: "), 0), 0u)
        << Cp1251ToUtf8(warning.text);
    EXPECT_EQ(warning.caption, Cp1251("Журнал отправки"));
    EXPECT_EQ(warning.buttons, DialogButtons::Ok);
    EXPECT_EQ(warning.icon, DialogIcon::Warning);

    // A run that ends in an error: its error dialog first, then the warning.
    form_.reset();
    {
      // The server lives only inside the braces; the run comes after, and the box it leads to must
      // be the FTP login failure.
      FaultFtpServer gone({});
      Open({PathOf("PENS1.DBF")},
           {{"127.0.0.1", std::to_string(gone.Port())}, DefaultWorkFolder()});
    }
    form_->Button2Action = [this](FormControl) { form_->RunProcessing(); };
    list_.Tick("PENS1.DBF");
    dialogs_.shown.clear();
    dialogs_.replies = {DialogAnswer::Yes};
    form_->Clicked(FormControl::Button2);
    // The summary, the login failure, the error that ended the run with its dot added, and last
    // the journal warning.
    ASSERT_EQ(dialogs_.shown.size(), 4u);
    EXPECT_EQ(dialogs_.shown[1].text, Cp1251("Не могу зайти на FTP сервер"));
    EXPECT_EQ(dialogs_.shown[2].text, "Not Connected.");
    EXPECT_EQ(dialogs_.shown[3].caption, Cp1251("Журнал отправки"));
    fs::permissions(folder, fs::perms::owner_all);
  }

  // A folder where the journal should be: it cannot be read; the menu's
  // item tells so instead of showing a table.
  fs::remove_all(folder);
  // A folder at the journal file's own path, so reading the journal fails.
  fs::create_directories(fs::path(Journal()));
  Open({std::nullopt});
  dialogs_.shown.clear();
  form_->Chosen(FormCommand::Journal);
  EXPECT_TRUE(dialogs_.tables.empty());
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text.rfind(Cp1251("Не удалось прочитать журнал отправки: "), 0), 0u);
  EXPECT_EQ(dialogs_.shown[0].icon, DialogIcon::Warning);
}

}  // namespace
