#include "app/win32/import_view.h"

#include <algorithm>

#include "app/win32/wide_text.h"

void Win32ImportView::SetButton2Caption(const std::string& caption) {
  SetWindowTextW(button_, Wide(caption).c_str());
  captionChanged_ = true;
}

void Win32ImportView::ShowRange() {
  // A range without steps would leave the bar as it was; one step shows it empty.
  SendMessageW(bar_, PBM_SETRANGE32, min_, std::max(max_, min_ + 1));
  SetProgressPosition(position_);
}

void Win32ImportView::SetProgressMin(int value) {
  min_ = value;
  ShowRange();
}

void Win32ImportView::SetProgressMax(int value) {
  max_ = value;
  ShowRange();
}

void Win32ImportView::SetProgressPosition(int value) {
  position_ = std::clamp(value, min_, std::max(max_, min_));
  SendMessageW(bar_, PBM_SETPOS, position_, 0);
}

int Win32ImportView::ProgressPosition() const { return position_; }

void Win32ImportView::Repaint() {
  const auto now = std::chrono::steady_clock::now();
  if (!captionChanged_ && now - lastPaint_ < kPaintInterval) return;
  captionChanged_ = false;
  lastPaint_ = now;
  UpdateWindow(button_);
  UpdateWindow(bar_);
}
