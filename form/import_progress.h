// ImportProgress: Button2's caption and ProgressBar1 during an import, the
// rules every window shell shares. It keeps the range and the position,
// clamps positions to the range, shows a range without steps (a list
// without rows) as one step, empty at its minimum, and paints at most
// every 50 ms, but at once on the first Repaint after a caption change. A
// shell derives from it and maps the four Show/Paint primitives onto its
// button and bar; the clock is injectable for tests. Texts are 1251 bytes.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "register/import_view.h"

class ImportProgress : public ImportView {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kPaintInterval{50};

  explicit ImportProgress(Clock clock = std::chrono::steady_clock::now);

  void SetButton2Caption(const std::string& caption) override;
  void SetProgressMin(int value) override;
  void SetProgressMax(int value) override;
  void SetProgressPosition(int value) override;
  int ProgressPosition() const override { return position_; }
  void Repaint() override;

  int Paints() const { return paints_; }

 protected:
  // What the shell shows: the caption; a range, always lo < hi; a position
  // inside it; and caption and bar painted now, without the event loop.
  virtual void ShowCaption(const std::string& caption) = 0;
  virtual void ShowRange(int lo, int hi) = 0;
  virtual void ShowPosition(int value) = 0;
  virtual void PaintNow() = 0;

 private:
  void RangeChanged();

  Clock clock_;
  int min_ = 0;  // the range as set; the bar shows at least one step
  int max_ = 100;
  int position_ = 0;
  bool captionChanged_ = true;
  std::chrono::steady_clock::time_point lastPaint_{};
  int paints_ = 0;
};
