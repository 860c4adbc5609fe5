/*
 * Keeps the operator's file list in a QListWidget: each row shows FileNameCaption of a name and
 * stores the name's bytes under kNameRole, so Items returns bytes while the row shows text. Every
 * index access goes through At, which throws Error for a missing row. Key presses go to OnKeyDown
 * before the list's own handling.
 */
#include "app/qt/check_list_box.h"

#include <QByteArray>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/qt/cp1251.h"
#include "form/check_list_caption.h"
#include "platform/error.h"

namespace {

// The role that holds a row's raw name bytes beside its displayed caption.
constexpr int kNameRole = Qt::UserRole;

// Rows of one height, never wider than the list shows: a longer name is
// elided within the row rather than scrolled out of sight.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  explicit FixedHeightDelegate(CheckListBox* list) : QStyledItemDelegate(list), list_(list) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Every row is kItemHeight high; with uniform item sizes set, the view can take one row's hint
    // for all.
    size.setHeight(CheckListBox::kItemHeight);
    // Capping the width at the viewport keeps a long name from widening the row, so the elide mode
    // shortens it instead.
    size.setWidth(std::min(size.width(), list_->viewport()->width()));
    return size;
  }

 private:
  CheckListBox* list_;
};

}  // namespace

CheckListBox::CheckListBox(QWidget* parent) : QListWidget(parent) {
  setSortingEnabled(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  // A name wider than the row keeps its start and its end.
  setTextElideMode(Qt::ElideMiddle);
  setItemDelegate(new FixedHeightDelegate(this));
}

void CheckListBox::AssignItems(const std::vector<std::string>& names) {
  clear();
  for (const std::string& name : names) {
    auto* item = new QListWidgetItem(FileNameCaption(name));
    item->setData(kNameRole, QByteArray::fromStdString(name));
    // Without ItemIsEditable captions cannot be edited; user-checkable without tristate gives two
    // tick states.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    addItem(item);
  }
}

QListWidgetItem& CheckListBox::At(int index) const {
  QListWidgetItem* found = item(index);
  // QListWidget::item gives null for a negative index or one past the end; index 5 on a three-row
  // list raises "List index out of bounds (5)".
  if (found == nullptr) throw Error("List index out of bounds (" + std::to_string(index) + ")");
  return *found;
}

std::string CheckListBox::Items(int index) const {
  return At(index).data(kNameRole).toByteArray().toStdString();
}

bool CheckListBox::Checked(int index) const { return At(index).checkState() == Qt::Checked; }

void CheckListBox::SetChecked(int index, bool checked) {
  At(index).setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckListBox::keyPressEvent(QKeyEvent* event) {
  // The hook runs first and the list's own handling still follows, so Space and the arrow keys
  // keep working.
  if (OnKeyDown) OnKeyDown(*event);
  QListWidget::keyPressEvent(event);
}
