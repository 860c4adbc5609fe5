// What a window shell gives the form: its check list, its layout check box,
// Button2's caption with the progress bar (ImportView), and its dialogs
// (WindowDialogs: the open dialog and the message boxes). Each is a small
// interface a shell implements over its own controls, and a test over plain
// memory. The form only calls them; they must not call back into the form,
// and they must outlive it. Texts are code page 1251 bytes, names the
// host's own bytes (as FileList gives them).
#pragma once

#include <string>
#include <vector>

#include "form/window_dialogs.h"
#include "register/import_view.h"

// CheckListBox1: the operator's list of file names, each ticked or not.
// The operator ticks and unticks by himself (a click on the box, Space);
// the form only reads the ticks, ticks all, and replaces the items.
class CheckListView {
 public:
  virtual ~CheckListView() = default;
  // Empties the list, dropping every tick, then appends `names` in their
  // order, each unticked. An empty `names` just empties the list.
  virtual void AssignItems(const std::vector<std::string>& names) = 0;
  virtual int Count() const = 0;
  // The name's exact bytes, as assigned. `index` is within 0 .. Count()-1.
  virtual std::string Items(int index) const = 0;
  virtual bool Checked(int index) const = 0;
  virtual void SetChecked(int index, bool checked) = 0;
};

// CheckBox1: the layout flag, read whenever a run needs it (true: the
// benefit layout). The operator alone changes it.
class LayoutBoxView {
 public:
  virtual ~LayoutBoxView() = default;
  virtual bool Checked() const = 0;
};

// The shell's side, handed to the form when it is made.
struct FormShell {
  CheckListView& checkList;  // CheckListBox1
  LayoutBoxView& layoutBox;  // CheckBox1
  ImportView& progress;      // Button2's caption and ProgressBar1
  WindowDialogs& dialogs;    // OpenDialog1's dialog and every message box
};
