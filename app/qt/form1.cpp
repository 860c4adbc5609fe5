/*
 * Builds the main window's controls, places them at fixed pixel positions and routes their Qt
 * events into form_, which decides what each event does. The constructor sets up in a fixed order:
 * object names and the bar's range, the window's look, geometry, tab order, then the event
 * bindings, and finally it puts the focus on the check list. Clicks, key-downs from the check list
 * or from the bare window, context-menu choices, and show and close events all become calls on
 * form_. form_ reads and drives the widgets through the FormShell views built in the initializer
 * list.
 */
#include "app/qt/form1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

#include "app/qt/cp1251.h"
#include "app/qt/virtual_keys.h"

namespace {

struct Placement {
  int left, top, width, height;
};

// Uses MS Sans Serif at 8 points when it is installed, otherwise DejaVu Sans at the same size.
QFont WindowFont() {
  const QString family = QFontDatabase::families().contains(QStringLiteral("MS Sans Serif"))
                             ? QStringLiteral("MS Sans Serif")
                             : QStringLiteral("DejaVu Sans");
  QFont font(family);
  font.setPointSize(8);
  return font;
}

// Each Qt modifier sets its own ShiftState bit, so Ctrl+Shift gives kShiftKey | kCtrlKey.
ShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
  ShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= kShiftKey;
  if (modifiers & Qt::AltModifier) shift |= kAltKey;
  if (modifiers & Qt::ControlModifier) shift |= kCtrlKey;
  return shift;
}

}  // namespace

bool CheckBoxView::Checked() const { return box_.isChecked(); }

// With no dialogs passed, the window makes QtWindowDialogs over itself. Members initialise in the
// header's declaration order, so every control exists before importView_, layoutBox_ and form_
// take references to them.
TForm1::TForm1(std::unique_ptr<WindowDialogs> dialogs, FormSettings settings)
    : dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtWindowDialogs>(this)),
      CheckListBox1(new CheckListBox(this)),
      Button2(new QPushButton(QString::fromUtf8("Обработать"), this)),
      ProgressBar1(new QProgressBar(this)),
      Button3(new QPushButton(QString::fromUtf8("Выделить все"), this)),
      Button1(new QPushButton(QString::fromUtf8("Выбрать dbf файл"), this)),
      Button4(new QPushButton(QString::fromUtf8("Разархивировать"), this)),
      CheckBox1(new QCheckBox(QString::fromUtf8("Пособия по безработице"), this)),
      importView_(*Button2, *ProgressBar1),
      layoutBox_(*CheckBox1),
      form_(FormShell{*CheckListBox1, layoutBox_, importView_, *dialogs_}, std::move(settings)) {
  setUpControls();
  applyWindowSettings();
  applyLayout();
  applyTabOrder();
  bindEvents();
  CheckListBox1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::setUpControls() {
  const std::pair<QWidget*, const char*> names[] = {
      {CheckListBox1, "CheckListBox1"},
      {Button2, "Button2"},
      {ProgressBar1, "ProgressBar1"},
      {Button3, "Button3"},
      {Button1, "Button1"},
      {Button4, "Button4"},
      {CheckBox1, "CheckBox1"},
  };
  // These object names are what findChild lookups by name rely on, so renaming one breaks those
  // lookups.
  for (const auto& [widget, name] : names) widget->setObjectName(QLatin1String(name));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  CheckBox1->setChecked(false);
}

void TForm1::applyWindowSettings() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8("Обработка dbf для kvoter"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/kvoter.png")));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(WindowFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);
}

void TForm1::applyLayout() {
  const std::pair<QWidget*, Placement> layout[] = {
      {Button1, {0, 0, 220, 21}},     {Button3, {0, 22, 220, 21}},
      {Button4, {0, 43, 220, 21}},    {CheckListBox1, {0, 65, 220, 193}},
      {Button2, {0, 260, 220, 21}},   {ProgressBar1, {0, 283, 220, 16}},
      {CheckBox1, {2, 300, 218, 17}},
  };
  // Each Placement is left, top, width and height in window pixels. The fixed height is
  // CheckBox1's bottom: 300 + 17 = 317.
  for (const auto& [widget, p] : layout) widget->setGeometry(p.left, p.top, p.width, p.height);
  setFixedSize(220, 317);
  move(276, 115);
}

void TForm1::applyTabOrder() {
  QWidget* const order[] = {CheckListBox1, Button2, ProgressBar1, Button3,
                            Button1,       Button4, CheckBox1};
  // Links neighbouring pairs, so the seven entries give six setTabOrder calls starting from
  // CheckListBox1.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm1::bindEvents() {
  const std::pair<QPushButton*, FormControl> clicks[] = {
      {Button1, FormControl::Button1},
      {Button2, FormControl::Button2},
      {Button3, FormControl::Button3},
      {Button4, FormControl::Button4},
  };
  for (const auto& [button, control] : clicks)
    connect(button, &QPushButton::clicked, this, [this, c = control] { form_.Clicked(c); });
  CheckListBox1->OnKeyDown = [this](QKeyEvent& event) {
    keyDownFrom(FormControl::CheckListBox1, event);
  };
  CheckListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The requested point is in viewport coordinates; it is mapped to the screen because showMenu's
  // menu opens at a global position.
  connect(CheckListBox1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { showMenu(CheckListBox1->viewport()->mapToGlobal(at)); });
  // The upload's waits keep the window painting and answering; the form
  // ignores commands meanwhile.
  form_.ftp.OnWait = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
}

void TForm1::keyDownFrom(FormControl sender, const QKeyEvent& event) {
  form_.KeyDown(sender, VirtualKeyOf(event), ShiftOf(event.modifiers()));
}

void TForm1::showMenu(const QPoint& at) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("CheckListMenu"));
  for (const FormMenuItem& item : Menu())
    menu.addAction(Cp1251ToQString(item.caption))->setData(static_cast<int>(item.command));
  // exec returns null when the menu is dismissed without a choice, and then nothing reaches the
  // form.
  if (const QAction* chosen = menu.exec(at))
    form_.Chosen(static_cast<FormCommand>(chosen->data().toInt()));
}

void TForm1::showEvent(QShowEvent* event) {
  // Only the window's own showing; restoring it from the task bar is not one.
  if (!event->spontaneous()) form_.Shown();
  QWidget::showEvent(event);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // A key a control leaves unhandled travels up to the window; the window
  // takes only its own key-downs (no control has the focus).
  QWidget* focused = focusWidget();
  // When the window itself has the key (no focused child), the form gets it as Form1's key-down.
  // Either way the key still goes on to QWidget's default handling.
  if (focused == nullptr || focused == this) keyDownFrom(FormControl::Form1, *event);
  QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing in the middle of a run would leave its files half-made.
  if (!form_.CanClose())
    event->ignore();
  else
    QWidget::closeEvent(event);
}
