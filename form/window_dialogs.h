// The window's modal dialogs: the file-open dialog and the message boxes.
// The form reaches them only through WindowDialogs, so each shell shows its
// toolkit's own and tests answer from a script. Message texts and captions
// are code page 1251 bytes (an empty caption: the window system's default
// title); file names are the host's own bytes. OpenDialog is the form's
// OpenDialog1: it keeps the name chosen last; the dialogs must outlive it.
// ShowTable shows a read-only table in a modal window closed by its one
// button, "Закрыть".
#pragma once

#include <string>
#include <vector>

#include "register/operator_dialogs.h"

// A table to read: its window's caption, the columns' captions, the rows
// (each as many texts as there are columns). 1251 texts.
struct TableDialog {
  std::string caption;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

class WindowDialogs : public OperatorDialogs {
 public:
  virtual void ShowTable(const TableDialog& table) = 0;
  // Runs the open dialog offering every file (no filter, no initial folder,
  // no title of its own). `path` comes in as the file chosen last (may be
  // empty) and, unless the operator cancels, goes out as the full name of
  // the chosen file. False when cancelled.
  virtual bool OpenFile(std::string& path) = 0;
};

class OpenDialog {
 public:
  explicit OpenDialog(WindowDialogs& dialogs) : dialogs_(dialogs) {}
  bool Execute() { return dialogs_.OpenFile(FileName); }
  std::string FileName;

 private:
  WindowDialogs& dialogs_;
};
