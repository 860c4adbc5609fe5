// The window's modal dialogs on Windows: GetOpenFileNameW (no filter, no
// initial folder, no title of its own) and MessageBoxW with the caller's
// buttons, icon and title. Both speak the system's language by themselves
// (Да/Нет on a Russian Windows). Texts and file names are 1251 bytes,
// converted to UTF-16 by the project's tables. The owner window must
// outlive the dialogs; it may be set after construction.
#pragma once

#include "app/win32/windows_api.h"

#include "form/window_dialogs.h"

class Win32WindowDialogs : public WindowDialogs {
 public:
  explicit Win32WindowDialogs(HWND owner = nullptr) : owner_(owner) {}
  void SetOwner(HWND owner) { owner_ = owner; }

  bool OpenFile(std::string& path) override;
  DialogAnswer MessageBox(const std::string& text, const std::string& caption,
                          DialogButtons buttons, DialogIcon icon) override;
  // A modal dialog (class "#32770") with a report-view ListView and the
  // button "Закрыть" (IDCANCEL, so Escape and the close box end it too).
  void ShowTable(const TableDialog& table) override;

 private:
  HWND owner_;
};
