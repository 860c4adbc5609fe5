// The real window and Qt's real dialogs under the C locale: what Qt draws
// itself (dialog buttons, the open dialog's labels and columns) is Russian.
#include "app/qt_translations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/form1.h"
#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Strips the '&' mnemonic markers and sorts, so the check ignores the button order and where the
// accelerator sits: '&Открыть' compares as 'Открыть'.
QStringList Texts(const QList<QAbstractButton*>& buttons) {
  QStringList texts;
  for (const QAbstractButton* b : buttons) texts << b->text().remove(QLatin1Char('&'));
  texts.sort();
  return texts;
}

// Returns the first button whose text without '&' matches, or nullptr.
QAbstractButton* ButtonNamed(const QList<QAbstractButton*>& buttons, const QString& text) {
  for (QAbstractButton* b : buttons)
    if (b->text().remove(QLatin1Char('&')) == text) return b;
  return nullptr;
}

// Runs `answer` on the modal dialog of type T once it is up, looking every
// 10 ms for at most 5 s; `seen` tells whether it came. Any other modal
// dialog is rejected, so a failing test ends instead of waiting.
template <class T>
void WhenModal(bool& seen, std::function<void(T&)> answer) {
  // Each branch below stops the timer and schedules its deletion, which the event loop carries out
  // after this slot returns.
  auto* poll = new QTimer;
  // Shared so that every copy of the slot counts down the same budget: 500 tries at 10 ms is 5 s.
  auto tries = std::make_shared<int>(500);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, &seen, answer] {
    // The timer fires inside the modal dialog's own event loop, so the call that opened the dialog
    // returns only after answer closes it.
    QWidget* modal = QApplication::activeModalWidget();
    if (T* dialog = qobject_cast<T*>(modal)) {
      poll->deleteLater();
      poll->stop();
      seen = true;
      answer(*dialog);
    } else if (modal != nullptr || --*tries == 0) {
      poll->deleteLater();
      poll->stop();
      ADD_FAILURE() << "expected dialog did not come";
      if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
    }
  });
  poll->start(10);
}

class RussianQtTexts : public testing::Test {
 protected:
  // Needs KVOTER_SOURCE_DIR to name the source tree that holds samples/PENS1.DBF.
  RussianQtTexts() {
    fs::copy_file(fs::path(getenv("KVOTER_SOURCE_DIR")) / "samples" / "PENS1.DBF",
                  dir_.Path() / "PENS1.DBF");
  }
  // Removes the translator so that later tests in the same application see Qt's own texts. It then
  // returns to the working directory captured in start_, which is set before the temporary
  // directory is made.
  ~RussianQtTexts() override {
    QCoreApplication::removeTranslator(&translator_);
    fs::current_path(start_);
  }

  fs::path start_ = fs::current_path();
  TempDir dir_;
  QTranslator translator_;
};

TEST_F(RussianQtTexts, TheOpenDialogAndTheSummaryPromptSpeakRussianUnderTheCLocale) {
  // With the system locale C, any Russian text the dialogs show can come only from the translator
  // installed next.
  ASSERT_EQ(QLocale::system().name(), QStringLiteral("C"));
  ASSERT_TRUE(InstallQtRussianTexts(translator_));
  // No server is reached: the operator answers No.
  TForm1 form(nullptr,
              {{"127.0.0.1", "1"}, {dir_.Path().string(), (dir_.Path() / "pen").string()}});

  bool opened = false;
  const QString chosen = QString::fromStdString((dir_.Path() / "PENS1.DBF").string());
  WhenModal<QFileDialog>(opened, [&chosen](QFileDialog& dialog) {
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(),
              QString::fromUtf8("Перейти к:"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(),
              QString::fromUtf8("&Имя файла:"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("fileTypeLabel"))->text(),
              QString::fromUtf8("Типы файлов:"));
    const QAbstractItemModel* columns =
        dialog.findChild<QTreeView*>(QStringLiteral("treeView"))->header()->model();
    QStringList headers;
    for (int c = 0; c < columns->columnCount(); ++c)
      headers << columns->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers,
              QStringList({QString::fromUtf8("Имя"), QString::fromUtf8("Размер"),
                           QString::fromUtf8("Тип"), QString::fromUtf8("Дата изменения")}));
    const QList<QAbstractButton*> buttons =
        dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->buttons();
    EXPECT_EQ(Texts(buttons),
              QStringList({QString::fromUtf8("Открыть"), QString::fromUtf8("Отмена")}));
    // The file is selected before Open is clicked. Without an Open button the dialog is rejected,
    // and the count check after show fails.
    dialog.selectFile(chosen);
    QAbstractButton* open = ButtonNamed(buttons, QString::fromUtf8("Открыть"));
    if (open != nullptr)
      open->click();
    else
      dialog.reject();
  });
  // Showing the form brings up the open dialog, which WhenModal answers before show returns.
  form.show();
  ASSERT_TRUE(opened);
  ASSERT_EQ(form.CheckListBox1->Count(), 1);
  form.CheckListBox1->SetChecked(0, true);

  bool prompted = false;
  WhenModal<QMessageBox>(prompted, [](QMessageBox& box) {
    EXPECT_TRUE(box.text().endsWith(QString::fromUtf8("Передать Список в АС ТЛК?")));
    EXPECT_EQ(Texts(box.buttons()),
              QStringList({QString::fromUtf8("Да"), QString::fromUtf8("Нет")}));
    QAbstractButton* no = ButtonNamed(box.buttons(), QString::fromUtf8("Нет"));
    ASSERT_NE(no, nullptr);
    no->click();
  });
  // The click raises the transfer prompt, which is answered No; the file 74931.txt is still
  // expected in the directory.
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_TRUE(prompted);
  EXPECT_TRUE(fs::exists(dir_.Path() / "74931.txt"));
}

}  // namespace
