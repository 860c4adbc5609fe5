#include "app/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtRussianTexts(QTranslator& translator) {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  // Loaded by its full name: a name chosen by the locale would follow the
  // desktop's language.
  if (!translator.load(QStringLiteral("qtbase_ru"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  if (!QCoreApplication::installTranslator(&translator)) return false;
  // The translator installed last is asked first. One for the whole
  // program; installing it again moves it to the front.
  static QTranslator own;
  if (own.isEmpty() && !own.load(QStringLiteral(":/texts/kvoter_ru.qm"))) return false;
  QCoreApplication::removeTranslator(&own);
  return QCoreApplication::installTranslator(&own);
}
