// CheckListBox: the operator's list of file names, each with a tick (ticked
// or not, no third state), as the form's CheckListView. Each item keeps its name's exact bytes
// beside the caption it shows (CheckListCaption, elided in the middle when wider than the row),
// so ticked names reach the core byte for byte. Assigning items
// empties the list first, dropping every tick. A click on an item's box or Space on the current
// item toggles its tick. Key-downs are handed to the OnKeyDown hook before the list's own handling;
// the hook must not throw (the window wraps it in its error dialog). An index outside the list
// raises Error.
#pragma once

#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

#include "form/form_shell.h"

class CheckListBox : public QListWidget, public CheckListView {
 public:
  static constexpr int kItemHeight = 13;

  explicit CheckListBox(QWidget* parent = nullptr);

  void AssignItems(const std::vector<std::string>& names) override;
  int Count() const override { return count(); }
  std::string Items(int index) const override;  // the name's bytes
  bool Checked(int index) const override;
  void SetChecked(int index, bool checked) override;

  std::function<void(QKeyEvent&)> OnKeyDown;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QListWidgetItem& At(int index) const;  // raises Error outside 0 .. Count()-1
};
