#include "app/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Qt's Russian catalogue keeps the button "OK" in Latin letters (it reads
// the same), while a Russian Windows writes it "ОК". Asked before the
// catalogue, for that one text only.
class CatalogueGaps final : public QTranslator {
 public:
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(sourceText, "OK") == 0)
      return QString::fromUtf8("ОК");
    return {};
  }
};

}  // namespace

bool InstallQtRussianTexts(QTranslator& translator) {
  // Loaded by its full name: a name chosen by the locale would follow the
  // desktop's language.
  if (!translator.load(QStringLiteral("qtbase_ru"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  if (!QCoreApplication::installTranslator(&translator)) return false;
  // The translator installed last is asked first. One for the whole
  // program; installing it again moves it to the front.
  static CatalogueGaps gaps;
  QCoreApplication::removeTranslator(&gaps);
  return QCoreApplication::installTranslator(&gaps);
}
