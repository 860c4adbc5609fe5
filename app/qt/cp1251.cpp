/*
 * Thin wrappers over the codepage helpers: 8-bit text becomes UTF-8 and then QString, and back;
 * FileNameCaption converts CheckListCaption's 1251 caption.
 */
#include "app/qt/cp1251.h"

#include "form/check_list_caption.h"
#include "platform/codepage.h"

QString Cp1251ToQString(const std::string& text) {
  return QString::fromStdString(Cp1251ToUtf8(text));
}

QString Cp866ToQString(const std::string& text) {
  return QString::fromStdString(Cp866ToUtf8(text));
}

std::string QStringToCp1251(const QString& text) { return Utf8ToCp1251(text.toStdString()); }

QString FileNameCaption(const std::string& name) { return Cp1251ToQString(CheckListCaption(name)); }
