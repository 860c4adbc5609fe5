#include "form/import_progress.h"

#include <algorithm>

ImportProgress::ImportProgress(Clock clock) : clock_(std::move(clock)) {}

void ImportProgress::SetButton2Caption(const std::string& caption) {
  ShowCaption(caption);
  captionChanged_ = true;
}

void ImportProgress::SetProgressMin(int value) {
  min_ = value;
  RangeChanged();
}

void ImportProgress::SetProgressMax(int value) {
  max_ = value;
  RangeChanged();
}

void ImportProgress::SetProgressPosition(int value) {
  position_ = std::clamp(value, min_, std::max(min_, max_));
  ShowPosition(position_);
}

void ImportProgress::RangeChanged() {
  // A bar whose maximum is not above its minimum is no bar at all (Qt shows
  // it as a busy animation, comctl32 keeps what it had): a list without
  // rows would leave it moving or full at rest. Such a range is shown as
  // one step, empty at its minimum.
  ShowRange(min_, max_ > min_ ? max_ : min_ + 1);
  SetProgressPosition(position_);
}

void ImportProgress::Repaint() {
  const auto now = clock_();
  if (!captionChanged_ && now - lastPaint_ < kPaintInterval) return;
  captionChanged_ = false;
  lastPaint_ = now;
  ++paints_;
  PaintNow();
}
