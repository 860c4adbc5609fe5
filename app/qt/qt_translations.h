// Qt's own texts and formats in Russian: the buttons of every message box
// ("Да", "Нет", "ОК"), the labels, columns, sizes and dates of the open
// dialog. The window's texts are Russian whatever the desktop's locale, so
// what Qt draws around them is too. The texts are Qt's catalogue qtbase_ru
// from Qt's translations folder, with the program's own catalogue
// (kvoter_ru.ts, built into the program) asked first for what qtbase_ru
// lacks; the caller owns `translator`, which must outlive its use by the
// application.
#pragma once

class QTranslator;

// Makes Russian the program's default locale (numbers, sizes, dates),
// loads qtbase_ru into `translator` and installs it and the program's own
// catalogue in the running application. False, and Qt's texts stay
// English, when qtbase_ru is missing or unreadable.
bool InstallQtRussianTexts(QTranslator& translator);
