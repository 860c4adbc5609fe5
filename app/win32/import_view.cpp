/*
 * Pushes import progress straight into the Win32 controls: captions go to the button's text, and
 * range and position become progress-bar messages.
 */
#include "app/win32/import_view.h"

#include "app/win32/wide_text.h"

void Win32ImportView::ShowCaption(const std::string& caption) {
  SetWindowTextW(button_, Wide(caption).c_str());
}

// PBM_SETRANGE32 takes both bounds as full ints, so ranges above 65535 are not truncated to 16
// bits.
void Win32ImportView::ShowRange(int lo, int hi) { SendMessageW(bar_, PBM_SETRANGE32, lo, hi); }

void Win32ImportView::ShowPosition(int value) { SendMessageW(bar_, PBM_SETPOS, value, 0); }

void Win32ImportView::PaintNow() {
  UpdateWindow(button_);
  UpdateWindow(bar_);
}
