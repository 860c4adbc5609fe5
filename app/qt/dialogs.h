// The window's modal dialogs as Qt shows them: QtWindowDialogs shows Qt's
// own file-open dialog (its columns in the program's language, see
// file_dialog_columns.h) and message boxes over a parent widget that must
// outlive it. Message texts and captions are code page 1251 bytes;
// file names are the host's own bytes.
#pragma once

#include <string>

#include "form/window_dialogs.h"

class QWidget;

// The table in a modal QDialog over `parent` (object name "TableDialog"):
// a read-only QTableWidget and the button "Закрыть".
void ShowTableDialog(QWidget* parent, const TableDialog& table);

class QtWindowDialogs : public WindowDialogs {
 public:
  explicit QtWindowDialogs(QWidget* parent) : parent_(parent) {}
  bool OpenFile(std::string& path) override;
  DialogAnswer MessageBox(const std::string& text, const std::string& caption,
                          DialogButtons buttons, DialogIcon icon) override;
  void ShowTable(const TableDialog& table) override { ShowTableDialog(parent_, table); }

 private:
  QWidget* parent_;
};
