// The real window and Qt's real dialogs under the C locale: what Qt draws
// itself (dialog buttons, the open dialog's labels and columns) is Russian.
#include "app/qt/qt_translations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/qt/dialogs.h"
#include "app/qt/form1.h"
#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

QStringList Texts(const QList<QAbstractButton*>& buttons) {
  QStringList texts;
  for (const QAbstractButton* b : buttons) texts << b->text().remove(QLatin1Char('&'));
  texts.sort();
  return texts;
}

QString LabelText(const QWidget& dialog, const char* name) {
  const auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
  return label != nullptr ? label->text() : QStringLiteral("<no label %1>").arg(name);
}

QAbstractButton* ButtonNamed(const QList<QAbstractButton*>& buttons, const QString& text) {
  for (QAbstractButton* b : buttons)
    if (b->text().remove(QLatin1Char('&')) == text) return b;
  return nullptr;
}

// Runs `answer` on the modal dialog of type T once it is up, looking every
// 10 ms for at most 5 s; `seen` tells whether it came. A dialog the answer
// leaves open, or any other modal dialog, is rejected, so a failing test
// ends instead of waiting.
template <class T>
void WhenModal(bool& seen, std::function<void(T&)> answer) {
  // Freed when the answer is given, at the latest with the application.
  auto* poll = new QTimer(QCoreApplication::instance());
  auto tries = std::make_shared<int>(500);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, &seen, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (T* dialog = qobject_cast<T*>(modal)) {
      poll->deleteLater();
      poll->stop();
      seen = true;
      answer(*dialog);
      if (dialog->isVisible()) dialog->reject();  // an answer cut short by a failure
    } else if (modal != nullptr || --*tries == 0) {
      poll->deleteLater();
      poll->stop();
      ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came";
      if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
    }
  });
  poll->start(10);
}

class RussianQtTexts : public testing::Test {
 protected:
  RussianQtTexts() {
    // The open dialog keeps its columns' widths in the user's settings: a
    // fresh place, so nothing an earlier dialog left there counts.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(settings_.Path().string()));
    fs::copy_file(fs::path(getenv("KVOTER_SOURCE_DIR")) / "samples" / "PENS1.DBF",
                  dir_.Path() / "PENS1.DBF");
  }
  ~RussianQtTexts() override {
    QCoreApplication::removeTranslator(&translator_);
    fs::current_path(start_);
  }

  fs::path start_ = fs::current_path();
  TempDir settings_;
  TempDir dir_;
  QTranslator translator_;
};

TEST_F(RussianQtTexts, TheOpenDialogAndTheSummaryPromptSpeakRussianUnderTheCLocale) {
  ASSERT_EQ(QLocale::system().name(), QStringLiteral("C"));
  ASSERT_TRUE(InstallQtRussianTexts(translator_));
  // No server is reached: the operator answers No.
  TForm1 form(nullptr, {{"127.0.0.1", "1"},
                        {dir_.Path().string(), (dir_.Path() / "pen").string()},
                        (dir_.Path() / "journal" / "journal.csv").string()});

  bool opened = false;
  const QString chosen = QString::fromStdString((dir_.Path() / "PENS1.DBF").string());
  WhenModal<QFileDialog>(opened, [&chosen](QFileDialog& dialog) {
    EXPECT_EQ(LabelText(dialog, "lookInLabel"), QString::fromUtf8("Перейти к:"));
    EXPECT_EQ(LabelText(dialog, "fileNameLabel"), QString::fromUtf8("&Имя файла:"));
    EXPECT_EQ(LabelText(dialog, "fileTypeLabel"), QString::fromUtf8("Типы файлов:"));
    const auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* columns = view->header()->model();
    QStringList headers;
    for (int c = 0; c < columns->columnCount(); ++c)
      headers << columns->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers,
              QStringList({QString::fromUtf8("Имя"), QString::fromUtf8("Размер"),
                           QString::fromUtf8("Тип"), QString::fromUtf8("Дата изменения")}));
    const auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    const QList<QAbstractButton*> buttons = box->buttons();
    EXPECT_EQ(Texts(buttons),
              QStringList({QString::fromUtf8("Открыть"), QString::fromUtf8("Отмена")}));
    EXPECT_NE(ButtonNamed(buttons, QString::fromUtf8("Открыть")), nullptr);
    // The Open button is enabled only once the dialog's file model, filled
    // in the background, holds the chosen file; accepting does not wait for
    // that, so the choice cannot depend on how busy the machine is.
    dialog.selectFile(chosen);
    static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept, through QDialog
    EXPECT_FALSE(dialog.isVisible()) << "the dialog refused " << chosen.toStdString();
  });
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
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_TRUE(prompted);
  EXPECT_TRUE(fs::exists(dir_.Path() / "74931.txt"));
}

// Every text the open dialog shows, with the names of files and folders
// taken out (they are what they are), holds no Latin letter; its columns
// are wide enough for their texts.
TEST_F(RussianQtTexts, TheOpenDialogHoldsNoLatinWordButNamesUnderTheCLocale) {
  ASSERT_EQ(QLocale::system().name(), QStringLiteral("C"));
  ASSERT_TRUE(InstallQtRussianTexts(translator_));
  // A folder holding a list of 39 bytes and a subfolder.
  const fs::path chosen = dir_.Path() / "lists";
  fs::create_directories(chosen / "arj");
  std::ofstream(chosen / "LIST.DBF", std::ios::binary) << std::string(39, 'x');
  const QString folder = QString::fromStdString(chosen.string());
  const auto dateOf = [&folder](const char* name) {
    return QLocale(QLocale::Russian, QLocale::Russia)
        .toString(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).lastModified(),
                  QStringLiteral("dd.MM.yyyy HH:mm"))
        .toStdString();
  };

  bool opened = false;
  WhenModal<QFileDialog>(opened, [&](QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* rows = view->model();
    // The model reads the folder in the background.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->rowCount(view->rootIndex()) == 2; }, 5000));
    std::vector<std::vector<std::string>> shown;  // UTF-8, readable when it fails
    QStringList texts{dialog.windowTitle()};
    for (int r = 0; r < 2; ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < rows->columnCount(view->rootIndex()); ++c) {
        const QString text = rows->index(r, c, view->rootIndex()).data().toString();
        row.push_back(text.toStdString());
        texts << text;
        // Not cut: the delegate draws the text inside a focus-frame margin
        // and a pixel on either side.
        const int margins =
            2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        if (c > 0)
          EXPECT_LE(view->fontMetrics().horizontalAdvance(text) + margins,
                    view->header()->sectionSize(c))
              << text.toStdString() << " is cut";
      }
      shown.push_back(row);
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{
                         {"LIST.DBF", "39 байт", "Файл «DBF»", dateOf("LIST.DBF")},
                         {"arj", "", "Папка", dateOf("arj")},
                     }));

    for (int c = 0; c < rows->columnCount(); ++c)
      texts << rows->headerData(c, Qt::Horizontal).toString();
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      texts << w->toolTip() << w->windowTitle();
      if (const auto* label = qobject_cast<const QLabel*>(w)) texts << label->text();
      if (const auto* button = qobject_cast<const QAbstractButton*>(w)) texts << button->text();
      if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        texts << edit->text() << edit->placeholderText();
      if (const auto* combo = qobject_cast<const QComboBox*>(w))
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
      if (const auto* items = qobject_cast<const QAbstractItemView*>(w); items && items != view)
        for (int r = 0; r < items->model()->rowCount(items->rootIndex()); ++r)
          texts << items->model()->index(r, 0, items->rootIndex()).data().toString();
    }
    // Names of files and folders: the listed ones, the folder's path, and
    // the places the side bar offers (their folders' own names).
    QStringList names{folder, QStringLiteral("LIST.DBF"), QStringLiteral("arj"),
                      QStringLiteral("DBF")};
    for (const QUrl& place : dialog.sidebarUrls())
      names << place.toLocalFile() << QFileInfo(place.toLocalFile()).fileName();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (QString text : texts) {
      const QString original = text;
      for (const QString& name : names)
        if (!name.isEmpty()) text.remove(name);
      EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
          << "\"" << original.toStdString() << "\"";
    }
    dialog.reject();
  });
  std::string path = (chosen / "LIST.DBF").string();
  QtWindowDialogs(nullptr).OpenFile(path);
  EXPECT_TRUE(opened);
}

TEST_F(RussianQtTexts, TheErrorDialogsButtonReadsOkInCyrillic) {
  ASSERT_TRUE(InstallQtRussianTexts(translator_));
  bool shown = false;
  WhenModal<QMessageBox>(shown, [](QMessageBox& box) {
    // "ОК" in Cyrillic letters, as a Russian Windows writes it.
    EXPECT_EQ(Texts(box.buttons()), QStringList({QString::fromUtf8("ОК")}));
    box.accept();
  });
  QMessageBox::critical(nullptr, QStringLiteral("kvoter"), QStringLiteral("x"));
  EXPECT_TRUE(shown);
}

}  // namespace
