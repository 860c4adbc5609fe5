// The program: the application object, the one window, the event loop.
// `kvoter --version` prints what the build is and ends, before any display
// is needed.
#include <QApplication>
#include <QTranslator>
#include <cstdio>

#include "app/qt/dialogs.h"
#include "app/qt/form1.h"
#include "app/qt/qt_translations.h"
#include "form/about.h"
#include "form/error_dialog.h"

int main(int argc, char* argv[]) {
  if (AsksForVersion(argc, argv))
    return std::fputs(VersionText().c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  // The menu entry kvoter.desktop: desktops take the icon of the running
  // window from it.
  QGuiApplication::setDesktopFileName(QStringLiteral("kvoter"));
  QTranslator qtTexts;
  if (!InstallQtRussianTexts(qtTexts))
    qWarning("Qt's Russian texts (qtbase_ru) are missing: dialog buttons stay English");
  QtWindowDialogs startupDialogs(nullptr);
  RunHandler(startupDialogs, [] {
    TForm1 window;
    window.show();
    QApplication::exec();
  });
  return 0;
}
