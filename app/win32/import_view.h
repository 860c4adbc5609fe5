// Win32ImportView: the import's progress on Windows, ImportProgress mapped
// onto Button2 and ProgressBar1 (comctl32's progress bar). Painting
// updates both with UpdateWindow, without handing control to the message
// loop. Both controls must outlive the view.
#pragma once

#include "app/win32/windows_api.h"

#include "form/import_progress.h"

class Win32ImportView : public ImportProgress {
 public:
  Win32ImportView(HWND button, HWND bar) : button_(button), bar_(bar) {}

 protected:
  void ShowCaption(const std::string& caption) override;
  void ShowRange(int lo, int hi) override;
  void ShowPosition(int value) override;
  void PaintNow() override;

 private:
  HWND button_;
  HWND bar_;
};
