/*
 * Rewrites the display text of the file dialog's size, type and date columns through translations
 * and the current locale, passing the name column and other roles to the file system model.
 * WidenColumns then widens those columns of the dialog's tree view so the longest text each can
 * produce fits.
 */
#include "app/qt/file_dialog_columns.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

namespace {

// The file model's columns.
enum Column { kName = 0, kSize = 1, kType = 2, kDate = 3 };

// Only ASCII letters count; Cyrillic and other letters do not.
bool HoldsLatinLetter(const QString& text) {
  for (const QChar c : text)
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
      return true;
  return false;
}

// n picks the plural form for %Ln; -1 means no count.
QString Translated(const char* text, int n = -1) {
  return QCoreApplication::translate("FileDialogColumns", text, nullptr, n);
}

}  // namespace

QString FileDialogColumns::SizeText(qint64 bytes) {
  // Below 1024 a counted byte text, for example for 1023; from 1024 on, the locale's traditional
  // units with two decimals.
  if (bytes < 1024) return Translated("%Ln byte(s)", static_cast<int>(bytes));
  // 1024-based, named as a Russian Windows names them: КБ, МБ, ГБ.
  return QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat);
}

QString FileDialogColumns::DateText(const QDateTime& time) {
  return QLocale().toString(time, QLocale::ShortFormat);
}

QString FileDialogColumns::FileTypeText(const QString& suffix) {
  return suffix.isEmpty() ? Translated("File") : Translated("%1 file").arg(suffix);
}

QVariant FileDialogColumns::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  // Only display text of the non-name columns is rewritten; without a QFileSystemModel source
  // everything passes through.
  if (role != Qt::DisplayRole || files == nullptr || index.column() == kName)
    return QIdentityProxyModel::data(index, role);
  const QModelIndex source = mapToSource(index);
  const QFileInfo info = files->fileInfo(source);
  switch (index.column()) {
    case kSize:
      // Folders show an empty size.
      return info.isDir() ? QString() : SizeText(files->size(source));
    case kDate:
      return DateText(files->lastModified(source));
    case kType: {
      const QString type = QIdentityProxyModel::data(index, role).toString();
      // A type text with a Latin letter is treated as untranslated and replaced by the translated
      // "%1 file" with the suffix, e.g. "dbf"; folders and types already translated keep the
      // model's text.
      return !info.isDir() && HoldsLatinLetter(type) ? FileTypeText(info.suffix()) : type;
    }
    default:
      return QIdentityProxyModel::data(index, role);
  }
}

void WidenColumns(QFileDialog& dialog) {
  // Only the non-native dialog has this view; without it the widths stay as they are.
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return;
  // The longest texts each column can show; the margins are the item
  // delegate's, one focus-frame margin and a pixel on either side.
  const QDateTime lateInTheYear(QDate(2026, 12, 28), QTime(23, 58));
  const QStringList longest[] = {
      {FileDialogColumns::SizeText(1023), FileDialogColumns::SizeText(1024 * 1024 - 1),
       FileDialogColumns::SizeText(1023ll * 1024 * 1024 * 1024)},
      {QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
       FileDialogColumns::FileTypeText(QStringLiteral("DBF"))},
      {FileDialogColumns::DateText(lateInTheYear)},
  };
  const int columns[] = {kSize, kType, kDate};
  // One focus-frame margin plus a pixel, doubled for both sides; 4 more pixels are added per text
  // below.
  const int margins =
      2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  QHeaderView* header = view->header();
  for (size_t i = 0; i < std::size(columns); ++i) {
    // Starts from the current width, so a column is only ever widened, never narrowed.
    int width = header->sectionSize(columns[i]);
    for (const QString& text : longest[i])
      width = std::max(width, view->fontMetrics().horizontalAdvance(text) + margins + 4);
    header->resizeSection(columns[i], width);
  }
}
