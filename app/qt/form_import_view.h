// The import's progress on Qt: ImportProgress mapped onto Button2 (a
// QPushButton) and ProgressBar1 (a QProgressBar). Painting repaints both
// without handing control to the event loop. Button and bar must outlive
// the view; the clock is injectable for tests.
#pragma once

#include "form/import_progress.h"

class QProgressBar;
class QPushButton;

class FormImportView : public ImportProgress {
 public:
  FormImportView(QPushButton& button, QProgressBar& bar,
                 Clock clock = std::chrono::steady_clock::now);

 protected:
  void ShowCaption(const std::string& caption) override;
  void ShowRange(int lo, int hi) override;
  void ShowPosition(int value) override;
  void PaintNow() override;

 private:
  QPushButton& button_;
  QProgressBar& bar_;
};
