#include "app/qt/form_import_view.h"

#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/qt/cp1251.h"

FormImportView::FormImportView(QPushButton& button, QProgressBar& bar, Clock clock)
    : button_(button),
      bar_(bar),
      clock_(std::move(clock)),
      min_(bar.minimum()),
      max_(bar.maximum()) {}

void FormImportView::SetButton2Caption(const std::string& caption) {
  button_.setText(Cp1251ToQString(caption));
  captionChanged_ = true;
}

void FormImportView::SetProgressMin(int value) {
  min_ = value;
  ShowRange();
}

void FormImportView::SetProgressMax(int value) {
  max_ = value;
  ShowRange();
}

void FormImportView::SetProgressPosition(int value) {
  bar_.setValue(std::clamp(value, min_, std::max(min_, max_)));
}

void FormImportView::ShowRange() {
  // Qt shows a bar whose maximum is not above its minimum as a busy
  // animation: a list without rows would leave it moving at rest. Such a
  // range is shown as one step, empty at its minimum.
  bar_.setRange(min_, max_ > min_ ? max_ : min_ + 1);
}

int FormImportView::ProgressPosition() const { return bar_.value(); }

void FormImportView::Repaint() {
  const auto now = clock_();
  if (!captionChanged_ && now - lastPaint_ < kPaintInterval) return;
  captionChanged_ = false;
  lastPaint_ = now;
  ++paints_;
  button_.repaint();
  bar_.repaint();
}
