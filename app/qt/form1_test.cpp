#include "app/qt/form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "app/qt/cp1251.h"
#include "app/qt/scripted_dialogs.h"
#include "form/about.h"
#include "form/shortcut_cases.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/temp_dir.h"
#include "transfer/send_journal_samples.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

class WindowTest : public testing::Test {
 protected:
  ~WindowTest() override {
    form_.reset();
    fs::current_path(start_);
  }

  void File(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  std::string PathOf(const std::string& name) { return (dir_ / name).string(); }

  // Creates and shows the window; the open dialog answers from `answers`.
  void Open(std::deque<std::optional<std::string>> answers) {
    auto dialogs = std::make_unique<QtScriptedDialogs>();
    dialogs->answers = std::move(answers);
    dialogs_ = dialogs.get();
    form_ = std::make_unique<TForm1>(std::move(dialogs));
    dialogs_->window = form_.get();
    form_->Form().Button2Action = [this](FormControl) {
      ++runs_;
      ticked_ = form_->Form().TickedNames();
    };
    form_->show();
    QApplication::setActiveWindow(form_.get());
  }

  Names Captions() const {
    Names names;
    for (int i = 0; i < form_->CheckListBox1->count(); ++i)
      names.push_back(form_->CheckListBox1->item(i)->text().toStdString());
    return names;
  }
  std::vector<bool> Ticks() const {
    std::vector<bool> ticks;
    for (int i = 0; i < form_->CheckListBox1->Count(); ++i)
      ticks.push_back(form_->CheckListBox1->Checked(i));
    return ticks;
  }

  fs::path start_ = fs::current_path();
  TempDir tmp_{"form1_"};
  fs::path dir_ = tmp_.Path();
  QtScriptedDialogs* dialogs_ = nullptr;
  std::unique_ptr<TForm1> form_;
  int runs_ = 0;
  Names ticked_;
};

TEST_F(WindowTest, CancelAtStartUpOpensTheWindowWithBothListsEmpty) {
  Open({std::nullopt});
  EXPECT_EQ(dialogs_->opens, 1);
  EXPECT_EQ(dialogs_->windowOnScreenAtOpen, std::vector<bool>{false});
  EXPECT_TRUE(form_->windowHandle()->isVisible());
  EXPECT_EQ(form_->CheckListBox1->Count(), 0);
  EXPECT_EQ(form_->Form().FileListBox1.Count(), 0);
  EXPECT_TRUE(dialogs_->shown.empty());
  EXPECT_EQ(form_->PreviousKey(), 0);
}

TEST_F(WindowTest, ChoosingAFileListsEveryPlainFileOfItsDirectoryUnticked) {
  for (const char* name : {"b.dbf", "A.DBF", "c.txt", ".hidden"}) File(name);
  fs::create_directory(dir_ / "Sub");
  Open({PathOf("b.dbf"), PathOf("c.txt"), std::nullopt});
  EXPECT_EQ(Captions(), (Names{"A.DBF", "b.dbf", "c.txt"}));
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(fs::current_path(), dir_);
  EXPECT_EQ(form_->Form().FileListBox1.Directory(), dir_.string());

  // The same directory again: rebuilt (the new file shows), every tick gone.
  form_->CheckListBox1->SetChecked(0, true);
  form_->CheckListBox1->SetChecked(2, true);
  File("new.dbf");
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  EXPECT_EQ(Captions(), (Names{"A.DBF", "b.dbf", "c.txt", "new.dbf"}));
  EXPECT_EQ(Ticks(), (std::vector<bool>(4, false)));

  // Cancel empties both lists; the directory stays.
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  EXPECT_EQ(form_->CheckListBox1->Count(), 0);
  EXPECT_EQ(form_->Form().FileListBox1.Count(), 0);
  EXPECT_EQ(form_->Form().FileListBox1.Directory(), dir_.string());
  EXPECT_EQ(form_->Form().OpenDialog1.FileName, PathOf("c.txt"));
  EXPECT_EQ(dialogs_->opens, 3);
}

struct Press {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  bool autoRepeat = false;
};

// A key-down and key-up as the window system delivers them to `target`:
// spontaneous, after the shortcut check. The modifiers travel with the key
// only; a held Alt is not pressed again (QTest's keyClick would do that).
void Send(QWidget* target, const Press& p) {
  QString text;
  if (p.key == Qt::Key_Space) text = QStringLiteral(" ");
  if (p.key >= Qt::Key_A && p.key <= Qt::Key_Z)
    text = QChar(char16_t(p.key - Qt::Key_A + ((p.modifiers & Qt::ShiftModifier) ? 'A' : 'a')));
  QTest::simulateEvent(target, true, p.key, p.modifiers, text, p.autoRepeat);
  QTest::simulateEvent(target, false, p.key, p.modifiers, text, p.autoRepeat);
}

constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// A shortcut case's virtual-key codes as the window system delivers them:
// a modifier key stays held for the keys after it, and pressed again at
// once it is the held key's auto-repeat; 0 is a key with no code.
std::vector<Press> PressesOf(const std::vector<uint16_t>& keys) {
  std::vector<Press> presses;
  Qt::KeyboardModifiers held = Qt::NoModifier;
  uint16_t previous = 0;
  for (const uint16_t key : keys) {
    const bool repeat =
        key == previous && (key == shortcut_cases::kAlt || key == shortcut_cases::kShift);
    if (key == shortcut_cases::kAlt) held |= Qt::AltModifier;
    if (key == shortcut_cases::kShift) held |= Qt::ShiftModifier;
    previous = key;
    const std::pair<uint16_t, Qt::Key> named[] = {
        {shortcut_cases::kAlt, Qt::Key_Alt},
        {shortcut_cases::kShift, Qt::Key_Shift},
        {shortcut_cases::kDown, Qt::Key_Down},
        {shortcut_cases::kEnter, Qt::Key_Return},
        {shortcut_cases::kSpace, Qt::Key_Space},
        {shortcut_cases::kF1, Qt::Key_F1},
        {0, Qt::Key_unknown},
    };
    Qt::Key qtKey = static_cast<Qt::Key>(Qt::Key_A + (key - 'A'));
    for (const auto& [code, k] : named)
      if (code == key) qtKey = k;
    presses.push_back({qtKey, held, repeat});
  }
  return presses;
}

// The form's cases, through the real window: the check list's key-downs
// with the focus on it, the window's own with no control focused.
TEST_F(WindowTest, ShortcutsFireOnTheLetterRightAfterAlt) {
  for (const char* name : {"a.dbf", "b.dbf"}) File(name);
  for (const shortcut_cases::ShortcutCase& c : shortcut_cases::kShortcuts) {
    runs_ = 0;
    Open({PathOf("a.dbf"), PathOf("b.dbf")});
    ASSERT_EQ(form_->CheckListBox1->Count(), 2) << c.what;
    ASSERT_EQ(form_->focusWidget(), form_->CheckListBox1) << c.what;
    QWidget* target = form_->CheckListBox1;
    if (c.from == FormControl::Form1) {
      form_->CheckListBox1->clearFocus();
      form_->setFocus();
      target = form_.get();
    }
    for (const Press& p : PressesOf(c.keys)) Send(target, p);
    EXPECT_EQ(runs_, c.runs) << c.what;
    // Space also toggles the current item's tick, the list's own (the first).
    std::vector<bool> ticks(2, c.allTicked);
    if (std::count(c.keys.begin(), c.keys.end(), shortcut_cases::kSpace) % 2 == 1)
      ticks[0] = !ticks[0];
    EXPECT_EQ(Ticks(), ticks) << c.what;
    EXPECT_EQ(dialogs_->opens - 1, c.opens) << c.what;
    EXPECT_EQ(form_->PreviousKey(), c.previousKey) << c.what;
  }
}

TEST_F(WindowTest, KeysOfAButtonOrTheCheckBoxDoNotReachTheShortcuts) {
  File("a.dbf");
  Open({PathOf("a.dbf")});
  QWidget* const controls[] = {form_->Button1, form_->Button2, form_->Button3, form_->Button4,
                               form_->CheckBox1};
  for (QWidget* control : controls) {
    control->setFocus();
    ASSERT_EQ(form_->focusWidget(), control);
    for (const Qt::Key letter : {Qt::Key_X, Qt::Key_Z, Qt::Key_C}) {
      Send(control, {Qt::Key_Alt, kAlt});
      Send(control, {letter, kAlt});
      Send(control, {letter});
    }
    EXPECT_EQ(runs_, 0) << control->objectName().toStdString();
    EXPECT_EQ(Ticks(), std::vector<bool>{false});
    EXPECT_EQ(dialogs_->opens, 1);
    EXPECT_EQ(form_->PreviousKey(), 0);
  }
  // With no control focused the window's own key-downs do reach them.
  form_->CheckListBox1->clearFocus();
  form_->setFocus();
  Send(form_.get(), {Qt::Key_Alt, kAlt});
  Send(form_.get(), {Qt::Key_X, kAlt});
  EXPECT_EQ(runs_, 1);
}

TEST_F(WindowTest, SpaceAndAClickOnTheBoxToggleATick) {
  for (const char* name : {"a.dbf", "b.dbf", "c.dbf"}) File(name);
  Open({PathOf("a.dbf")});
  CheckListBox* list = form_->CheckListBox1;
  list->setCurrentRow(1);
  Send(list, {Qt::Key_Space});
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(form_->PreviousKey(), 32);
  Send(list, {Qt::Key_Space});
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false}));

  const QRect row = list->visualItemRect(list->item(2));
  EXPECT_EQ(row.height(), CheckListBox::kItemHeight);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 8, row.center().y()));
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, true}));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    QPoint(row.left() + 120, row.center().y()));
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, true})) << "a click on the name only selects";
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 8, row.center().y()));
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false}));
}

// Two names that differ only where the row has no room left, or after a
// line break, must not look the same to the operator.
TEST_F(WindowTest, NamesThatDifferOnlyPastTheRowsWidthAreDrawnDifferently) {
  Open({std::nullopt});
  CheckListBox* list = form_->CheckListBox1;
  const std::string start(240, 'A');
  const std::pair<std::string, std::string> pairs[] = {
      {start + "1.dbf", start + "2.dbf"},
      {"pay\nlist1.dbf", "pay\nlist2.dbf"},
  };
  for (const auto& [first, second] : pairs) {
    list->AssignItems({"a.dbf", first, second});  // the first row holds the current item
    QApplication::processEvents();
    const QImage shot = list->viewport()->grab().toImage();
    const QImage one = shot.copy(list->visualItemRect(list->item(1)));
    const QImage two = shot.copy(list->visualItemRect(list->item(2)));
    ASSERT_FALSE(one.isNull());
    EXPECT_NE(one, two) << first;
    EXPECT_EQ(list->Items(1), first) << "the name itself is kept whole";
  }
}

TEST_F(WindowTest, TickAllTicksEveryItemAndDoesNothingOnAnEmptyList) {
  Open({std::nullopt});
  QTest::mouseClick(form_->Button3, Qt::LeftButton);
  EXPECT_EQ(form_->CheckListBox1->Count(), 0);
  EXPECT_TRUE(dialogs_->shown.empty());

  for (const char* name : {"a.dbf", "b.dbf", "c.dbf"}) File(name);
  dialogs_->answers = {PathOf("a.dbf")};
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  form_->CheckListBox1->SetChecked(1, true);
  QTest::mouseClick(form_->Button3, Qt::LeftButton);
  EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, true}));
}

TEST_F(WindowTest, TickedNamesReachTheRunByteForByte) {
  const std::string dos = "\x8f\xe0\xa8\xac\xa5\xe0.dbf";  // 866, not UTF-8
  const std::string utf8 = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xbc\xd0\xb5\xd1\x80.dbf";
  for (const std::string& name : {dos, utf8, std::string("plain.dbf")}) File(name);
  Open({PathOf("plain.dbf")});
  ASSERT_EQ(form_->CheckListBox1->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    if (form_->CheckListBox1->Items(i) != "plain.dbf") form_->CheckListBox1->SetChecked(i, true);
  }
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  EXPECT_EQ(runs_, 1);
  Names expected{dos, utf8};
  std::sort(expected.begin(), expected.end(), FileNameLess);
  EXPECT_EQ(ticked_, expected);
  EXPECT_EQ(Captions(), (Names{"plain.dbf", "Пример.dbf", "Пример.dbf"}));
}

TEST_F(WindowTest, AnErrorLeavingAHandlerIsShownAndTheWindowGoesOn) {
  File("a.dbf");
  Open({(dir_ / "gone" / "x.dbf").string(), PathOf("a.dbf")});
  // The failure of the show event: reported, and the window still appears.
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].text.rfind("Cannot open directory " + (dir_ / "gone").string(), 0),
            0u)
      << dialogs_->shown[0].text;
  EXPECT_EQ(dialogs_->shown[0].text.back(), '.');
  EXPECT_EQ(dialogs_->shown[0].caption, "kvoter");
  EXPECT_EQ(dialogs_->shown[0].buttons, DialogButtons::Ok);
  EXPECT_EQ(dialogs_->shown[0].icon, DialogIcon::Error);
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(form_->CheckListBox1->Count(), 0);

  int unpacks = 0;
  form_->Form().Button4Action = [&](FormControl sender) {
    EXPECT_EQ(sender, FormControl::Button4);
    ++unpacks;
    throw InOutError("\xce\xf8\xe8\xe1\xea\xe0");
  };
  QTest::mouseClick(form_->Button4, Qt::LeftButton);
  QTest::mouseClick(form_->Button4, Qt::LeftButton);
  EXPECT_EQ(unpacks, 2);
  ASSERT_EQ(dialogs_->shown.size(), 3u);
  EXPECT_EQ(dialogs_->shown[2].text, "\xce\xf8\xe8\xe1\xea\xe0.");

  // A failing run started by Alt+X still leaves X as the previous key.
  form_->Form().Button2Action = [&](FormControl) {
    ++runs_;
    throw Error("stop!");
  };
  Send(form_->CheckListBox1, {Qt::Key_Alt, kAlt});
  Send(form_->CheckListBox1, {Qt::Key_X, kAlt});
  Send(form_->CheckListBox1, {Qt::Key_X, kAlt});
  EXPECT_EQ(runs_, 1);
  EXPECT_EQ(dialogs_->shown.back().text, "stop!");
  EXPECT_EQ(form_->PreviousKey(), 88);

  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  EXPECT_EQ(Captions(), (Names{"a.dbf"}));
}

TEST_F(WindowTest, ControlsStandWhereTheWindowPutsThem) {
  Open({std::nullopt});
  struct Control {
    const char* name;
    QRect geometry;
    const char* caption;  // UTF-8; empty for controls without one
  };
  const Control controls[] = {
      {"Button1", {0, 0, 220, 21}, "Выбрать dbf файл"},
      {"Button3", {0, 22, 220, 21}, "Выделить все"},
      {"Button4", {0, 43, 220, 21}, "Разархивировать"},
      {"CheckListBox1", {0, 65, 220, 193}, ""},
      {"Button2", {0, 260, 220, 21}, "Обработать"},
      {"ProgressBar1", {0, 283, 220, 16}, ""},
      {"CheckBox1", {2, 300, 218, 17}, "Пособия по безработице"},
  };
  for (const Control& c : controls) {
    auto* widget = form_->findChild<QWidget*>(QLatin1String(c.name));
    ASSERT_NE(widget, nullptr) << c.name;
    EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    EXPECT_TRUE(widget->isVisible()) << c.name;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_EQ(button->text(), QString::fromUtf8(c.caption)) << c.name;
    }
  }
  EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("Обработка dbf для kvoter"));
  EXPECT_EQ(form_->size(), QSize(220, 317));
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
  EXPECT_EQ(form_->pos(), QPoint(276, 115));
  const Qt::WindowFlags flags = form_->windowFlags();
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_EQ(form_->font().pointSize(), 8);
  EXPECT_EQ(form_->palette().color(QPalette::Window), form_->palette().color(QPalette::Button));
  EXPECT_EQ(form_->ProgressBar1->minimum(), 0);
  EXPECT_EQ(form_->ProgressBar1->maximum(), 100);
  EXPECT_EQ(form_->ProgressBar1->value(), 0);
  EXPECT_FALSE(form_->CheckBox1->isChecked());
  EXPECT_EQ(form_->CheckBox1->font().pointSize(), 8);

  // Tab order from the check list, which holds the focus at first.
  EXPECT_EQ(form_->focusWidget(), form_->CheckListBox1);
  std::vector<std::string> order;
  QWidget* w = form_->CheckListBox1;
  do {
    if (w->focusPolicy() & Qt::TabFocus) order.push_back(w->objectName().toStdString());
    w = w->nextInFocusChain();
  } while (w != form_->CheckListBox1);
  EXPECT_EQ(order, (std::vector<std::string>{"CheckListBox1", "Button2", "Button3", "Button1",
                                             "Button4", "CheckBox1"}));
}

TEST_F(WindowTest, TheWindowCarriesItsOwn32PixelIcon) {
  Open({std::nullopt});
  const QIcon icon = form_->windowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
  const QImage image = icon.pixmap(32, 32).toImage();
  EXPECT_EQ(image.size(), QSize(32, 32));
  EXPECT_TRUE(image.hasAlphaChannel());
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);      // the corner around the sheet is clear
  EXPECT_EQ(qAlpha(image.pixel(12, 16)), 255);  // the sheet itself is drawn
}

// Calls `answer` on the first widget `find` gives, looking every 10 ms for
// at most 5 s on a timer (so also inside a menu's or a dialog's own loop);
// `seen` tells whether it came. A widget the answer leaves open is closed,
// and so is any popup or modal widget when nothing came, so a failing test
// ends instead of waiting.
void WhenShown(bool& seen, std::function<QWidget*()> find, std::function<void(QWidget&)> answer) {
  auto* poll = new QTimer(QCoreApplication::instance());
  auto tries = std::make_shared<int>(500);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, &seen, find, answer] {
    QWidget* shown = find();
    if (shown == nullptr && --*tries > 0) return;
    poll->stop();
    poll->deleteLater();
    if (shown == nullptr) {
      ADD_FAILURE() << "nothing came";
      if (QWidget* open = QApplication::activePopupWidget()) open->close();
      if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) open->reject();
      return;
    }
    seen = true;
    answer(*shown);
    if (shown->isVisible()) shown->close();  // an answer cut short by a failure
  });
  poll->start(10);
}

// Listing a folder enters it: a test that lists one goes back where it
// started, so that the next tests start there too.
struct BackToStartFolder {
  fs::path start = fs::current_path();
  ~BackToStartFolder() { fs::current_path(start); }
};

// A right click on the check list's first row, as the mouse gives it.
void RightClickFirstRow(TForm1& form) {
  QWidget* viewport = form.CheckListBox1->viewport();
  const QPoint at = form.CheckListBox1->visualItemRect(form.CheckListBox1->item(0)).center();
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &rightClick);
}

// The "О программе…" box over the real window, in Qt's real message box:
// from the check list's context menu (a right click) and by F1.
TEST(AboutBoxTest, TheCheckListsMenuAndF1ShowTheBuildTheServerAndTheWorkingFolder) {
  const BackToStartFolder back;
  TempDir dir("about_");
  std::ofstream(dir.Path() / "a.dbf") << "x";
  auto dialogs = std::make_unique<ScriptedOpenDialog<QtWindowDialogs>>(nullptr);
  dialogs->answers = {(dir.Path() / "a.dbf").string()};
  const fs::path work = dir.Path() / "unpacked";
  const std::string journal = (dir.Path() / "journal" / "journal.csv").string();
  TForm1 form(std::move(dialogs),
              {{"10.1.2.3", "21"}, {dir.Path().string(), work.string()}, journal});
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_EQ(form.CheckListBox1->Count(), 1);
  const QString expected = Cp1251ToQString(
      Cp1251("Обработка dbf для kvoter\nВерсия: ") + ThisBuild().version + "\n" +
      AboutLines(ThisBuild(), {}, {})[2] + Cp1251("\nСервер приёма: 10.1.2.3\nРабочая папка: ") +
      work.string() + Cp1251("\nЖурнал отправки: ") + journal);

  struct Box {
    bool seen = false;
    QString title, text;
  };
  const auto watchForTheBox = [](Box& box) {
    WhenShown(
        box.seen, [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
        [&box](QWidget& shown) {
          auto& message = static_cast<QMessageBox&>(shown);
          box.title = message.windowTitle();
          box.text = message.text();
          message.accept();
        });
  };

  // A right click on the list: its menu, the item chosen with the keys.
  Box fromMenu;
  bool menuSeen = false;
  QStringList items;
  WhenShown(
      menuSeen, [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
      [&items](QWidget& shown) {
        for (const QAction* action : static_cast<QMenu&>(shown).actions()) items << action->text();
        QTest::keyClick(&shown, Qt::Key_Down);
        QTest::keyClick(&shown, Qt::Key_Return);
      });
  watchForTheBox(fromMenu);
  RightClickFirstRow(form);
  EXPECT_TRUE(menuSeen);
  EXPECT_EQ(items, (QStringList{QString::fromUtf8("О программе…"),
                                QString::fromUtf8("Журнал отправки…")}));
  EXPECT_TRUE(fromMenu.seen);
  EXPECT_EQ(fromMenu.title, QString::fromUtf8("О программе"));
  EXPECT_EQ(fromMenu.text, expected);

  // F1 on the list: the same box, and F1 is the previous key.
  Box fromF1;
  watchForTheBox(fromF1);
  QTest::simulateEvent(form.CheckListBox1, true, Qt::Key_F1, Qt::NoModifier, QString(), false);
  QTest::simulateEvent(form.CheckListBox1, false, Qt::Key_F1, Qt::NoModifier, QString(), false);
  EXPECT_TRUE(fromF1.seen);
  EXPECT_EQ(fromF1.text, expected);
  EXPECT_EQ(form.PreviousKey(), 112);
  EXPECT_EQ(form.CheckListBox1->Count(), 1);
}

// "Журнал отправки…" in the check list's context menu (a right click, the
// item chosen with the keys) opens the real table over the window: the
// journal's lines newest first, read only, closed by "Закрыть".
TEST(JournalTableTest, TheCheckListsMenuOpensTheJournalNewestFirst) {
  const BackToStartFolder back;
  TempDir dir("journal_");
  std::ofstream(dir.Path() / "a.dbf") << "x";
  const std::string path = (dir.Path() / "kvoter" / "journal.csv").string();
  FileSendJournal journal(path);
  AppendSampleSends(journal);
  auto dialogs = std::make_unique<ScriptedOpenDialog<QtWindowDialogs>>(nullptr);
  dialogs->answers = {(dir.Path() / "a.dbf").string()};
  TForm1 form(std::move(dialogs), {{"127.0.0.1", "21"}, {dir.Path().string(), ""}, path});
  form.show();
  QApplication::setActiveWindow(&form);

  bool menuSeen = false, tableSeen = false;
  QString title;
  std::vector<QStringList> rows;
  QStringList columns;
  bool editable = true;
  WhenShown(
      menuSeen, [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
      [](QWidget& shown) {
        QTest::keyClick(&shown, Qt::Key_Down);
        QTest::keyClick(&shown, Qt::Key_Down);
        QTest::keyClick(&shown, Qt::Key_Return);
      });
  WhenShown(
      tableSeen,
      [] {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal->objectName() == QLatin1String("TableDialog") ? modal : nullptr;
      },
      [&](QWidget& shown) {
        title = shown.windowTitle();
        auto* grid = shown.findChild<QTableWidget*>();
        if (grid == nullptr) return;
        editable = grid->editTriggers() != QAbstractItemView::NoEditTriggers;
        for (int c = 0; c < grid->columnCount(); ++c)
          columns << grid->horizontalHeaderItem(c)->text();
        for (int r = 0; r < grid->rowCount(); ++r) {
          QStringList row;
          for (int c = 0; c < grid->columnCount(); ++c)
            row << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
          rows.push_back(row);
        }
        for (auto* button : shown.findChildren<QPushButton*>())
          if (button->text() == QString::fromUtf8("Закрыть"))
            QTest::mouseClick(button, Qt::LeftButton);
      });
  RightClickFirstRow(form);
  EXPECT_TRUE(menuSeen);
  ASSERT_TRUE(tableSeen);
  EXPECT_EQ(title, QString::fromUtf8("Журнал отправки"));
  EXPECT_FALSE(editable);
  EXPECT_EQ(
      columns,
      QString::fromUtf8("Дата|Время|Событие|Реестр на сервере|Записей|Сумма|Списки").split('|'));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].join('|'),
            QString::fromUtf8("14.12.2026|09:06:07|передан|74930607.s06|5|5517.30|"
                              "PENS1.DBF,PENS2.DBF"));
  EXPECT_EQ(rows[1].join('|'),
            QString::fromUtf8("14.12.2026|09:05:07|не передан||5|5517.30|PENS1.DBF,PENS2.DBF"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // closed
  EXPECT_FALSE(form.Busy());
}

}  // namespace
