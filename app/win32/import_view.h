// Win32ImportView: the import's progress on Windows, Button2's caption and
// ProgressBar1 (comctl32's progress bar). Repaint paints caption and bar at
// once with UpdateWindow, without handing control to the message loop, at
// most every 50 ms; the first Repaint after a caption change paints at
// once. Positions outside the range set are clamped to it; a range without
// steps (a list without rows) shows as an empty bar. Both controls must
// outlive the view.
#pragma once

#include "app/win32/windows_api.h"

#include <chrono>

#include "register/import_view.h"

class Win32ImportView : public ImportView {
 public:
  static constexpr std::chrono::milliseconds kPaintInterval{50};

  Win32ImportView(HWND button, HWND bar) : button_(button), bar_(bar) {}

  void SetButton2Caption(const std::string& caption) override;
  void SetProgressMin(int value) override;
  void SetProgressMax(int value) override;
  void SetProgressPosition(int value) override;
  int ProgressPosition() const override;
  void Repaint() override;

 private:
  void ShowRange();

  HWND button_;
  HWND bar_;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  bool captionChanged_ = true;
  std::chrono::steady_clock::time_point lastPaint_{};
};
