/*
 * Drives ImportProgress through a memory subclass that records what the shell was last told to
 * show. A hand-moved clock checks the paint throttle, then come the clamping of positions to the
 * range and the drawing of a range without steps. The four primitives only store their arguments,
 * so each check reads what the base class passed down.
 */
#include "form/import_progress.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace {

using namespace std::chrono_literals;

// Button and bar in memory: what the shell was last told to show.
class MemoryProgress : public ImportProgress {
 public:
  using ImportProgress::ImportProgress;
  std::string caption;
  int lo = 0, hi = 100, position = 0;

 protected:
  void ShowCaption(const std::string& c) override { caption = c; }
  void ShowRange(int l, int h) override { lo = l, hi = h; }
  void ShowPosition(int value) override { position = value; }
  void PaintNow() override {}
};

TEST(ImportProgress, PaintsAtMostEvery50MsButAtOnceAfterACaptionChange) {
  std::chrono::steady_clock::time_point now{};
  // The clock returns `now`, captured by reference, so each step moves time by hand.
  MemoryProgress view([&] { return now; });
  struct Step {
    std::chrono::milliseconds advance;
    bool newCaption;
    int paints;  // after the step's Repaint
  };
  // The first Repaint paints because a caption change is pending from the start; then 10 and 39 ms
  // make 49 since that paint, no paint, and 1 more makes 50, which paints.
  const Step steps[] = {
      {0ms, false, 1},                                      // the first call paints
      {10ms, false, 1}, {39ms, false, 1}, {1ms, false, 2},  // 50 ms after the last paint
      {5ms, true, 3},                                       // a new caption paints at once
      {5ms, false, 3},  {45ms, false, 4},
  };
  int row = 0;
  for (const Step& s : steps) {
    now += s.advance;
    if (s.newCaption) view.SetButton2Caption(Cp1251("Импорт"));
    view.Repaint();
    EXPECT_EQ(view.Paints(), s.paints) << "step " << row++;
  }
  EXPECT_EQ(view.caption, Cp1251("Импорт"));
}

TEST(ImportProgress, PositionFollowsTheRangeAndIsClampedToIt) {
  MemoryProgress view;
  view.SetProgressMin(0);
  view.SetProgressMax(250);
  EXPECT_EQ(view.hi, 250);
  struct Case {
    int set, shown;
  };
  // 300 is clamped to 250, -1 to 0.
  const Case cases[] = {{120, 120}, {300, 250}, {-1, 0}, {250, 250}};
  for (const Case& c : cases) {
    view.SetProgressPosition(c.set);
    EXPECT_EQ(view.ProgressPosition(), c.shown) << c.set;
    EXPECT_EQ(view.position, c.shown) << c.set;
  }
  // A narrower range pulls the position shown into it.
  view.SetProgressMax(100);
  EXPECT_EQ(view.ProgressPosition(), 100);
  EXPECT_EQ(view.position, 100);
}

TEST(ImportProgress, ARangeWithoutStepsShowsAsOneStepEmptyAtItsMinimum) {
  // For {7, 3} the bar shows 7..8, and the position 8 is clamped to max(7, 3) = 7, so the single
  // step stays empty.
  const struct { int min, max; } ranges[] = {{0, 0}, {5, 5}, {7, 3}};
  for (const auto& r : ranges) {
    MemoryProgress view;
    // Set first so the narrower range has a position to pull in.
    view.SetProgressPosition(50);
    view.SetProgressMin(r.min);
    view.SetProgressMax(r.max);
    view.SetProgressPosition(r.min + 1);
    EXPECT_EQ(view.lo, r.min) << r.min << ".." << r.max;
    EXPECT_EQ(view.hi, r.min + 1) << r.min << ".." << r.max;
    EXPECT_EQ(view.position, r.min) << r.min << ".." << r.max;
    EXPECT_EQ(view.ProgressPosition(), r.min) << r.min << ".." << r.max;
  }
}

}  // namespace
