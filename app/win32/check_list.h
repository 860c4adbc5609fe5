// Win32CheckList: CheckListBox1 on Windows, an owner-drawn list box with
// fixed rows 13 pixels high at 96 dpi, each a box and a name, as a check
// list box. A list box rather than a ListView with LVS_EX_CHECKBOXES: the
// ListView pads its rows to its box images and font (14 pixels and more)
// whatever its owner asks. So the ticks are kept here: a click on a row's
// box and Space on the current row toggle it (HandleInput, called by the
// window's subclass of the list after the key handler). Each row keeps its
// name's exact 1251 bytes beside the caption it shows (CheckListCaption,
// elided in the middle when wider than the row), so ticked names reach
// the core byte for byte. Assigning items empties the list first, dropping
// every tick. An index outside the list raises Error. Win32LayoutBox is
// CheckBox1. The HWNDs and the font are owned by the window.
#pragma once

#include <string>
#include <vector>

#include "app/win32/windows_api.h"
#include "form/form_shell.h"

class Win32CheckList : public CheckListView {
 public:
  static constexpr int kItemHeight = 13;

  // Takes the list made by the window; rows are drawn in `font`.
  void Attach(HWND list, HFONT font, int dpi);
  HWND Handle() const { return list_; }

  void AssignItems(const std::vector<std::string>& names) override;
  int Count() const override { return static_cast<int>(names_.size()); }
  std::string Items(int index) const override;
  bool Checked(int index) const override;
  void SetChecked(int index, bool checked) override;

  static void MeasureItem(MEASUREITEMSTRUCT& item, int dpi);
  void DrawItem(const DRAWITEMSTRUCT& item) const;
  // The operator's toggling: a left click on a box, Space on the current row.
  void HandleInput(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Check(int index) const;
  void Toggle(int index);
  int BoxSide() const;

  HWND list_ = nullptr;
  HFONT font_ = nullptr;
  int dpi_ = 96;
  std::vector<std::string> names_;
  std::vector<bool> ticks_;
};

// CheckBox1: an auto check box whose tick is the layout flag.
class Win32LayoutBox : public LayoutBoxView {
 public:
  explicit Win32LayoutBox(HWND box) : box_(box) {}
  bool Checked() const override { return SendMessageW(box_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

 private:
  HWND box_;
};
