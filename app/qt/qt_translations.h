// Qt's own texts in Russian: the buttons of every message box ("Да", "Нет",
// "ОК") and the labels of the open dialog. The window's texts are Russian
// whatever the desktop's locale, so the texts Qt draws around them are too.
// The catalogue is Qt's qtbase_ru from Qt's translations folder; the caller
// owns `translator`, which must outlive its use by the application.
#pragma once

class QTranslator;

// Loads the catalogue into `translator` and installs it in the running
// application. False, and Qt's texts stay English, when the catalogue is
// missing or unreadable.
bool InstallQtRussianTexts(QTranslator& translator);
