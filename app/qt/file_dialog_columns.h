// The open dialog's columns in the program's language whatever the
// desktop's locale. Qt's file model formats sizes and dates by the system's
// locale ("39 bytes", "13 Dec 2026" under C) and names a file's type by its
// MIME comment, which may hold a Latin word ("Документ Xbase"). Set on a
// QFileDialog (which takes it), FileDialogColumns shows sizes and dates by
// the default locale (QLocale::setDefault; the program sets Russian) and a
// type that holds a Latin letter as the suffix of the file's own name
// ("Файл «DBF»"); its texts come from the program's catalogue (context
// FileDialogColumns). WidenColumns makes the size, type and date columns of
// a dialog's detail view wide enough for what these texts can be.
#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

class FileDialogColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override;

  static QString SizeText(qint64 bytes);
  static QString DateText(const QDateTime& time);
  static QString FileTypeText(const QString& suffix);  // for a type that holds a Latin letter
};

// Widens (never narrows) the dialog's size, type and date columns.
void WidenColumns(QFileDialog& dialog);
