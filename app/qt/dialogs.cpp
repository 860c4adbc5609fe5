/*
 * Shows the window's dialogs with Qt. Message and table texts are converted from 1251 only for
 * display, while file paths pass through QFile's decodeName and encodeName so they stay the host's
 * bytes. Each dialog lives on the stack and runs modally through exec.
 */
#include "app/qt/dialogs.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/qt/cp1251.h"
#include "app/qt/file_dialog_columns.h"
#include "platform/codepage.h"

bool QtWindowDialogs::OpenFile(std::string& path) {
  QFileDialog dialog(parent_);
  // The proxy model and WidenColumns's lookup of the tree view both need Qt's own dialog widget.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Parented to the dialog, so it is destroyed with it.
  dialog.setProxyModel(new FileDialogColumns(&dialog));
  WidenColumns(dialog);
  // Preselects the earlier choice; on cancel path keeps its value.
  if (!path.empty()) dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(path)));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  return true;
}

DialogAnswer QtWindowDialogs::MessageBox(const std::string& text, const std::string& caption,
                                         DialogButtons buttons, DialogIcon icon) {
  QMessageBox box(parent_);
  // Plain text keeps a "<" in a message from being read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(Cp1251ToQString(text));
  box.setWindowTitle(Cp1251ToQString(caption));
  box.setIcon(icon == DialogIcon::Error     ? QMessageBox::Critical
              : icon == DialogIcon::Warning ? QMessageBox::Warning
                                            : QMessageBox::NoIcon);
  // YesNo and YesNoDefaultNo answer Yes or No; every other button set shows only OK and answers
  // Ok.
  if (buttons == DialogButtons::YesNo || buttons == DialogButtons::YesNoDefaultNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    if (buttons == DialogButtons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? DialogAnswer::Yes : DialogAnswer::No;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return DialogAnswer::Ok;
}

void ShowTableDialog(QWidget* parent, const TableDialog& table) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("TableDialog"));
  dialog.setWindowTitle(Cp1251ToQString(table.caption));
  auto* grid = new QTableWidget(static_cast<int>(table.rows.size()),
                                static_cast<int>(table.columns.size()), &dialog);
  QStringList columns;
  for (const std::string& column : table.columns) columns << Cp1251ToQString(column);
  grid->setHorizontalHeaderLabels(columns);
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A row shorter than the columns leaves cells empty; cells beyond the last column are dropped.
  for (size_t row = 0; row < table.rows.size(); ++row)
    for (size_t column = 0; column < table.rows[row].size() && column < table.columns.size();
         ++column)
      grid->setItem(static_cast<int>(row), static_cast<int>(column),
                    new QTableWidgetItem(Cp1251ToQString(table.rows[row][column])));
  grid->resizeColumnsToContents();
  auto* close = new QPushButton(Cp1251ToQString(Cp1251("Закрыть")), &dialog);
  close->setDefault(true);
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(grid);
  layout->addWidget(close, 0, Qt::AlignRight);
  dialog.resize(760, 360);
  dialog.exec();
}
