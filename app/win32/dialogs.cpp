/*
 * Implements the window's dialogs on Win32: an open-file dialog, a message box and a read-only
 * table. ShowTable builds a dialog template in memory, runs it modally, and hands the TableDialog
 * to TableProc as the init parameter. TableProc creates the list view and the Close button on
 * WM_INITDIALOG and ends the dialog on OK or Cancel. Texts cross into the API through Wide and
 * come back through Narrow.
 */
#include "app/win32/dialogs.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "app/win32/wide_text.h"

bool Win32WindowDialogs::OpenFile(std::string& path) {
  // Long enough for any path the file system takes.
  std::vector<wchar_t> name(32768, L'\0');
  // The current path fills the buffer as the dialog's initial name, cut so as to keep its
  // terminating zero. On cancel or failure the function returns false and path is left as it was.
  const std::wstring last = Wide(path);
  last.copy(name.data(), std::min(last.size(), name.size() - 1));
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.Flags = OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!GetOpenFileNameW(&dialog)) return false;
  path = Narrow(name.data());
  return true;
}

DialogAnswer Win32WindowDialogs::MessageBox(const std::string& text, const std::string& caption,
                                            DialogButtons buttons, DialogIcon icon) {
  // YesNoDefaultNo makes the second button, No, the default.
  UINT type = buttons == DialogButtons::YesNo            ? MB_YESNO
              : buttons == DialogButtons::YesNoDefaultNo ? MB_YESNO | MB_DEFBUTTON2
                                                         : MB_OK;
  if (icon == DialogIcon::Error) type |= MB_ICONERROR;
  if (icon == DialogIcon::Warning) type |= MB_ICONWARNING;
  const std::wstring wideText = Wide(text);
  const std::wstring wideCaption = Wide(caption);
  // An empty caption: the system's own default title.
  const int answer =
      MessageBoxW(owner_, wideText.c_str(), caption.empty() ? nullptr : wideCaption.c_str(), type);
  if (answer == IDYES) return DialogAnswer::Yes;
  if (answer == IDNO) return DialogAnswer::No;
  // Any answer other than Yes or No, such as IDOK, is reported as Ok.
  return DialogAnswer::Ok;
}

namespace {

constexpr int kTableId = 100;

// The dialog's template, made in memory: no controls of its own (they are
// made when it opens), the system's dialog font.
std::vector<WORD> TableTemplate(const std::wstring& caption) {
  // The zeroed header comes first, and the variable arrays the system reads follow it. cdit stays
  // 0 because TableProc creates the controls. The sizes are in dialog units.
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words.data());
  dialog->style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  dialog->cx = 420;
  dialog->cy = 220;
  words.push_back(0);  // no menu
  words.push_back(0);  // the standard dialog class
  for (wchar_t c : caption) words.push_back(static_cast<WORD>(c));
  words.push_back(0);
  // Because DS_SETFONT is set, the point size and the face name must follow the title.
  words.push_back(8);  // points
  for (wchar_t c : std::wstring(L"MS Shell Dlg")) words.push_back(static_cast<WORD>(c));
  words.push_back(0);
  return words;
}

INT_PTR CALLBACK TableProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The Close button has the id IDCANCEL, so it, Esc and the close box all end the dialog here,
  // and so does OK; the dialog's result is always IDCANCEL.
  if (message == WM_COMMAND && (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  if (message != WM_INITDIALOG) return FALSE;
  // The lParam of WM_INITDIALOG is the pointer ShowTable passed; it stays valid because ShowTable
  // waits for the modal dialog to end.
  const auto& table = *reinterpret_cast<const TableDialog*>(lParam);
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  RECT area;
  GetClientRect(dialog, &area);
  RECT unit{0, 0, 4, 8};
  MapDialogRect(dialog, &unit);  // 4 x 8 dialog units in pixels
  // The margin and the button size come from dialog units: if 4 horizontal units map to 6 pixels
  // and 8 vertical units to 13, the margin is 42 / 4 = 10, and the button is 75 wide and 13 * 14 /
  // 8 = 22 high.
  const int margin = unit.right * 7 / 4, buttonWidth = unit.right * 50 / 4,
            buttonHeight = unit.bottom * 14 / 8;
  const HWND list = CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
          LVS_NOSORTHEADER,
      margin, margin, area.right - 2 * margin, area.bottom - 3 * margin - buttonHeight, dialog,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTableId)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (size_t c = 0; c < table.columns.size(); ++c) {
    std::wstring caption = Wide(table.columns[c]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = caption.data();
    column.cx = 80;
    column.iSubItem = static_cast<int>(c);
    SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
  // Cell 0 inserts the row and the later cells fill its subitems; cells past the last column are
  // dropped.
  for (size_t r = 0; r < table.rows.size(); ++r)
    for (size_t c = 0; c < table.rows[r].size() && c < table.columns.size(); ++c) {
      std::wstring text = Wide(table.rows[r][c]);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(r);
      item.iSubItem = static_cast<int>(c);
      item.pszText = text.data();
      SendMessageW(list, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMW, 0,
                   reinterpret_cast<LPARAM>(&item));
    }
  // Each column's starting width of 80 is replaced by the wider of its header and its contents.
  for (size_t c = 0; c < table.columns.size(); ++c)
    ListView_SetColumnWidth(list, static_cast<int>(c), LVSCW_AUTOSIZE_USEHEADER);
  const HWND close = CreateWindowExW(
      0, L"BUTTON", WideLiteral("Закрыть").c_str(),
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, area.right - margin - buttonWidth,
      area.bottom - margin - buttonHeight, buttonWidth, buttonHeight, dialog,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(close, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SetFocus(close);
  return FALSE;  // the focus is set
}

}  // namespace

void Win32WindowDialogs::ShowTable(const TableDialog& table) {
  // The list view class must be registered before TableProc creates the list.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  const std::vector<WORD> words = TableTemplate(Wide(table.caption));
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                          reinterpret_cast<const DLGTEMPLATE*>(words.data()), owner_, TableProc,
                          reinterpret_cast<LPARAM>(&table));
}
