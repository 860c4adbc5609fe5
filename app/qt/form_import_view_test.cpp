#include "app/qt/form_import_view.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>

#include "platform/codepage.h"

namespace {

// The rules themselves are ImportProgress's; here the real widgets: the
// caption reaches the button, and a list without rows leaves the real
// QProgressBar empty, never in its busy animation.
TEST(FormImportView, ShowsTheCaptionAndAnEmptyRangeWithoutBusyAnimation) {
  QPushButton button;
  QProgressBar bar;
  FormImportView view(button, bar);
  view.SetButton2Caption(Cp1251("Импорт"));
  EXPECT_EQ(button.text(), QString::fromUtf8("Импорт"));
  view.SetProgressMin(0);
  view.SetProgressMax(250);
  view.SetProgressPosition(120);
  EXPECT_EQ(bar.value(), 120);
  view.SetProgressMax(0);
  view.SetProgressPosition(1);
  EXPECT_EQ(view.ProgressPosition(), 0);
  EXPECT_LT(bar.minimum(), bar.maximum());
  EXPECT_EQ(bar.value(), bar.minimum());
}

}  // namespace
