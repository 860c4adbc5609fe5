// The whole job as an operator does it, through the real window with Qt's
// real dialogs and the program's own settings: the open dialog, ticks by
// click and Space, "Обработать" and its summary answered No, then an
// archive unpacked into the account's own working folder and processed,
// then the archiver's failures, each told in one error dialog. It runs only
// where an operator's account runs it (KVOTER_OPERATOR_JOB=1, set by
// scripts/test-as-operator on a virtual display): it empties that
// account's working folder, /tmp/pen-<uid>.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <deque>
#include <filesystem>
#include <functional>

#include "app/qt/form1.h"
#include "app/qt/qt_translations.h"
#include "platform/account.h"
#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The operator at the screen: answers each modal dialog as it comes, in
// the order the script expects them, and notes what each said. A dialog
// beyond the script is noted and rejected, so a test never hangs on one.
class Operator {
 public:
  using Answer = std::function<void(QDialog&)>;

  Operator() {
    QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
    poll_.start(10);
  }
  void Expect(Answer answer) { script_.push_back(std::move(answer)); }
  // Runs `step` and returns once the script is used up (5 s at most).
  void Do(const std::function<void()>& step) {
    step();
    for (int i = 0; i < 500 && !script_.empty(); ++i) QTest::qWait(10);
    EXPECT_TRUE(script_.empty()) << script_.size() << " dialog(s) never came";
    script_.clear();
  }
  QStringList seen;  // each dialog's text, in order

 private:
  void look() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Marked once answered: a later dialog may be made at the same address.
    if (dialog == nullptr || !dialog->isVisible() || dialog->property("answered").toBool()) return;
    dialog->setProperty("answered", true);
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
      seen << box->text();
    else
      seen << dialog->windowTitle();
    if (script_.empty()) {
      ADD_FAILURE() << "unexpected dialog: " << seen.back().toStdString();
      dialog->reject();
      return;
    }
    const Answer answer = std::move(script_.front());
    script_.pop_front();
    answer(*dialog);
    if (dialog->isVisible()) dialog->reject();
  }

  QTimer poll_;
  std::deque<Answer> script_;
};

QString Summary(int count, const char* total) {
  return QString::fromUtf8(
             "Данные по списку:\nКоличество записей - %1\nОбщая сумма - %2\n"
             "Передать Список в АС ТЛК?")
      .arg(count)
      .arg(QLatin1String(total));
}

Operator::Answer Choose(const fs::path& file) {
  return [file](QDialog& dialog) {
    auto& open = static_cast<QFileDialog&>(dialog);
    open.selectFile(QString::fromStdString(file.string()));
    dialog.accept();
  };
}

Operator::Answer Press(const char* caption) {
  return [caption](QDialog& dialog) {
    for (QAbstractButton* b : static_cast<QMessageBox&>(dialog).buttons())
      if (b->text().remove(QLatin1Char('&')) == QString::fromUtf8(caption)) return b->click();
    ADD_FAILURE() << "no button " << caption;
    dialog.done(QMessageBox::No);
  };
}

class OperatorJob : public testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariable("KVOTER_OPERATOR_JOB") != QLatin1String("1"))
      GTEST_SKIP() << "runs as an operator's account from scripts/test-as-operator: it empties "
                      "the account's working folder";
    const fs::path samples = fs::path(getenv("KVOTER_SOURCE_DIR")) / "samples";
    for (const char* f : {"PENS1.DBF", "PENS2.DBF", "POSOB.ARJ"})
      fs::copy_file(samples / f, dir_.Path() / f);
    WriteBytes(dir_.Path() / "NOTES.TXT", "not an archive\r\n");
    // As the program starts: Qt's own texts in Russian; the account's own
    // journal in its home (the job answers No: nothing it holds is taken
    // for this run's).
    ASSERT_TRUE(InstallQtRussianTexts(translator_));
    form_ = std::make_unique<TForm1>();
  }
  void TearDown() override {
    form_.reset();
    QCoreApplication::removeTranslator(&translator_);
    fs::current_path(start_);
  }

  // Real input on the check list: a click makes the item current, Space
  // ticks it.
  void Tick(const std::string& name) {
    CheckListBox& list = *form_->CheckListBox1;
    for (int i = 0; i < list.Count(); ++i) {
      if (list.Items(i) != name) continue;
      const QRect box = list.visualItemRect(list.item(i));
      QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
      QTest::keyClick(&list, Qt::Key_Space);
      ASSERT_TRUE(list.Checked(i)) << name;
      return;
    }
    ADD_FAILURE() << name << " is not listed";
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (int i = 0; i < form_->CheckListBox1->Count(); ++i)
      names.push_back(form_->CheckListBox1->Items(i));
    std::sort(names.begin(), names.end());
    return names;
  }
  void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

  fs::path start_ = fs::current_path();
  TempDir dir_;
  QTranslator translator_;
  std::unique_ptr<TForm1> form_;
  Operator operator_;
};

TEST_F(OperatorJob, ProcessesListsAndAnArchiveAndTellsTheArchiversFailures) {
  const fs::path work = "/tmp/pen-" + std::to_string(CurrentUserId());
  ASSERT_EQ(form_->Form().Settings().work.folder, work.string());
  // The journal in the account's home, as a desktop session has it.
  const fs::path journal = form_->Form().Settings().journal;
  ASSERT_EQ(journal, fs::path(getenv("HOME")) / ".local/share/kvoter/journal.csv");
  const uintmax_t journalBefore = fs::exists(journal) ? fs::file_size(journal) : 0;

  // The open dialog first; every file of the folder listed, none ticked.
  operator_.Do([&] {
    operator_.Expect(Choose(dir_.Path() / "PENS1.DBF"));
    form_->show();
  });
  EXPECT_EQ(Listed(),
            (std::vector<std::string>{"NOTES.TXT", "PENS1.DBF", "PENS2.DBF", "POSOB.ARJ"}));

  // Two pension lists processed, the summary answered No: nothing sent.
  Tick("PENS1.DBF");
  Tick("PENS2.DBF");
  operator_.Do([&] {
    operator_.Expect(Press("Нет"));
    Click(form_->Button2);
  });
  EXPECT_EQ(operator_.seen.back().toStdString(), Summary(5, "5517.30").toStdString());
  for (const char* f : {"mrg7493.dbf", "7493.txt", "74931.txt", "74931.kkk"})
    EXPECT_TRUE(fs::is_regular_file(dir_.Path() / f)) << f;

  // The archive into the account's own folder, only its owner's.
  Tick("POSOB.ARJ");
  operator_.Do([&] { Click(form_->Button4); });
  EXPECT_EQ(Listed(), (std::vector<std::string>{"POSOB1.DBF", "POSOB2.DBF"}));
  EXPECT_EQ(fs::status(work).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::current_path(), work);

  // The benefit lists from there, in their layout.
  Click(form_->CheckBox1);
  ASSERT_TRUE(form_->CheckBox1->isChecked());
  Click(form_->Button3);
  operator_.Do([&] {
    operator_.Expect(Press("Нет"));
    Click(form_->Button2);
  });
  EXPECT_EQ(operator_.seen.back().toStdString(), Summary(5, "5517.30").toStdString());
  for (const char* f : {"mrg7493.dbf", "7493.txt", "74931.txt", "74931.kkk"})
    EXPECT_TRUE(fs::is_regular_file(work / f)) << f;
  // Both answers journaled, in a file only the account may read.
  ASSERT_TRUE(fs::is_regular_file(journal));
  EXPECT_EQ(fs::status(journal).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string added = ReadBytes(journal).substr(journalBefore);
  const std::string notSent = Utf8ToCp1251("не передан");
  size_t count = 0;
  for (size_t at = added.find(notSent); at != std::string::npos; at = added.find(notSent, at + 1))
    ++count;
  EXPECT_EQ(count, 2u);

  // A ticked file that is no archive: one error dialog naming it and the
  // archiver's code; the list shows the (emptied) working folder.
  operator_.Do([&] {
    operator_.Expect(Choose(dir_.Path() / "NOTES.TXT"));
    Click(form_->Button1);
  });
  Tick("NOTES.TXT");
  const int before = operator_.seen.size();
  operator_.Do([&] {
    operator_.Expect(Press("ОК"));
    Click(form_->Button4);
  });
  EXPECT_EQ(operator_.seen.mid(before),
            QStringList{QStringLiteral("arj could not unpack NOTES.TXT (exit code 9).")});
  EXPECT_TRUE(Listed().empty());

  // No archiver along PATH: one error dialog, and the working folder and
  // the list are left as they were.
  operator_.Do([&] {
    operator_.Expect(Choose(dir_.Path() / "POSOB.ARJ"));
    Click(form_->Button1);
  });
  Tick("POSOB.ARJ");
  WriteBytes(work / "KEEP.DBF", "kept");
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString((dir_.Path() / "no-archiver").string()));
  const int before2 = operator_.seen.size();
  operator_.Do([&] {
    operator_.Expect(Press("ОК"));
    Click(form_->Button4);
  });
  qputenv("PATH", path);
  EXPECT_EQ(operator_.seen.mid(before2),
            QStringList{QStringLiteral("Cannot run the archiver arj: it was not found.")});
  EXPECT_TRUE(fs::exists(work / "KEEP.DBF"));
  EXPECT_EQ(Listed(),
            (std::vector<std::string>{"7493.txt", "74931.kkk", "74931.txt", "NOTES.TXT",
                                      "PENS1.DBF", "PENS2.DBF", "POSOB.ARJ", "mrg7493.dbf"}));
}

}  // namespace
