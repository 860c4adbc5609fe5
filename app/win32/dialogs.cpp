#include "app/win32/dialogs.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "app/win32/wide_text.h"

bool Win32WindowDialogs::OpenFile(std::string& path) {
  // Long enough for any path the file system takes.
  std::vector<wchar_t> name(32768, L'\0');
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
  UINT type = buttons == DialogButtons::YesNo ? MB_YESNO : MB_OK;
  if (icon == DialogIcon::Error) type |= MB_ICONERROR;
  const std::wstring wideText = Wide(text);
  const std::wstring wideCaption = Wide(caption);
  // An empty caption: the system's own default title.
  const int answer =
      MessageBoxW(owner_, wideText.c_str(), caption.empty() ? nullptr : wideCaption.c_str(), type);
  if (answer == IDYES) return DialogAnswer::Yes;
  if (answer == IDNO) return DialogAnswer::No;
  return DialogAnswer::Ok;
}
