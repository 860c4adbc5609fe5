/*
 * Forwards ImportProgress's caption, range, position and paint hooks to a borrowed button and
 * progress bar, converting CP1251 captions to QString.
 */
#include "app/qt/form_import_view.h"

#include <QProgressBar>
#include <QPushButton>

#include "app/qt/cp1251.h"

FormImportView::FormImportView(QPushButton& button, QProgressBar& bar, Clock clock)
    : ImportProgress(std::move(clock)), button_(button), bar_(bar) {}

void FormImportView::ShowCaption(const std::string& caption) {
  button_.setText(Cp1251ToQString(caption));
}

void FormImportView::ShowRange(int lo, int hi) { bar_.setRange(lo, hi); }

void FormImportView::ShowPosition(int value) { bar_.setValue(value); }

// repaint() paints at once, so progress shows while the import holds the event loop.
void FormImportView::PaintNow() {
  button_.repaint();
  bar_.repaint();
}
