/*
 * Keeps the check list's names and ticks in two parallel vectors indexed by row and uses the Win32
 * list box only as an owner-drawn surface. AssignItems fills both vectors and the box, DrawItem
 * paints each row from names_ and ticks_ by its item index, and SetChecked repaints just the
 * changed row. Attach must run before any other call, since every message goes to list_ and the
 * box size comes from dpi_. The accessors throw through Check on a bad index, while the operator's
 * input through HandleInput ignores one.
 */
#include "app/win32/check_list.h"

#include <algorithm>

#include "app/win32/wide_text.h"
#include "form/check_list_caption.h"
#include "platform/error.h"

void Win32CheckList::Attach(HWND list, HFONT font, int dpi) {
  list_ = list;
  font_ = font;
  dpi_ = dpi;
  // The row height scales from 13 pixels at 96 dpi: at 120 dpi, MulDiv(13, 120, 96) gives 16.
  SendMessageW(list_, LB_SETITEMHEIGHT, 0, MulDiv(kItemHeight, dpi_, 96));
}

void Win32CheckList::AssignItems(const std::vector<std::string>& names) {
  // Redraw is off while the rows are replaced, and the whole list is invalidated once at the end;
  // every tick restarts as false.
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list_, LB_RESETCONTENT, 0, 0);
  names_ = names;
  ticks_.assign(names_.size(), false);
  for (const std::string& name : names_)
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(name).c_str()));
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
}

// An index equal to Count is already out: with 3 rows, index 3 throws "List index out of bounds
// (3)".
void Win32CheckList::Check(int index) const {
  if (index < 0 || index >= Count())
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
}

std::string Win32CheckList::Items(int index) const {
  Check(index);
  return names_[static_cast<size_t>(index)];
}

bool Win32CheckList::Checked(int index) const {
  Check(index);
  return ticks_[static_cast<size_t>(index)];
}

void Win32CheckList::SetChecked(int index, bool checked) {
  Check(index);
  ticks_[static_cast<size_t>(index)] = checked;
  RECT row;
  // Only the changed row is repainted, without erasing; if its rectangle cannot be had, nothing is
  // invalidated.
  if (SendMessageW(list_, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&row)) != LB_ERR)
    InvalidateRect(list_, &row, FALSE);
}

void Win32CheckList::Toggle(int index) {
  // Unlike SetChecked, an out-of-range index, such as a caret index of -1, is ignored instead of
  // throwing.
  if (index >= 0 && index < Count()) SetChecked(index, !Checked(index));
}

int Win32CheckList::BoxSide() const { return MulDiv(kItemHeight, dpi_, 96); }

void Win32CheckList::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && wParam == VK_SPACE) {
    Toggle(static_cast<int>(SendMessageW(list_, LB_GETCARETINDEX, 0, 0)));
  } else if (message == WM_LBUTTONDOWN) {
    const LRESULT hit = SendMessageW(list_, LB_ITEMFROMPOINT, 0, lParam);
    const int x = static_cast<short>(LOWORD(lParam));
    // LB_ITEMFROMPOINT puts the row in the low word and a nonzero high word when the point lies
    // outside the client area. A click toggles only up to the box's right edge: at 96 dpi, x from
    // 0 to 14.
    if (HIWORD(hit) == 0 && x < BoxSide() + 2) Toggle(LOWORD(hit));
  }
}

void Win32CheckList::MeasureItem(MEASUREITEMSTRUCT& item, int dpi) {
  item.itemHeight = static_cast<UINT>(MulDiv(kItemHeight, dpi, 96));
}

void Win32CheckList::DrawItem(const DRAWITEMSTRUCT& item) const {
  const int row = static_cast<int>(item.itemID);
  HDC dc = item.hDC;
  const RECT line = item.rcItem;
  FillRect(dc, &line, GetSysColorBrush(COLOR_WINDOW));
  // The list sends item -1 when it is empty and focused; only the focus frame is drawn then.
  if (row < 0 || row >= Count()) {
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &line);
    return;
  }
  SelectObject(dc, font_);
  // The box: a square as high as the row, at its left.
  RECT box{line.left + 1, line.top, line.left + 1 + BoxSide(), line.bottom};
  // The box sits one pixel in from the row's left edge and is inset one pixel on each side: an 11
  // by 11 frame in a 13-pixel row.
  InflateRect(&box, -1, -1);
  DrawFrameControl(dc, &box, DFC_BUTTON,
                   DFCS_BUTTONCHECK | DFCS_FLAT | (Checked(row) ? DFCS_CHECKED : 0));
  // The name, highlighted when selected.
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  RECT text{box.right + 3, line.top, line.right, line.bottom};
  FillRect(dc, &text, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT inner{text.left + 2, text.top, text.right, text.bottom};
  // A name wider than the row keeps its start and its end.
  const auto fits = [&](const std::string& shown) {
    const std::wstring wide = Wide(shown);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx <= inner.right - inner.left;
  };
  // The fits test measures with the font selected above, and the drawn caption comes from names_
  // by the row's index, so the list's rows must stay in the order they were added.
  const std::wstring caption =
      Wide(ElideMiddle(CheckListCaption(names_[static_cast<size_t>(row)]), fits));
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &inner,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &text);
}
