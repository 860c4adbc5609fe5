/*
 * Builds the main window: createControls makes and names the controls, the apply steps set look,
 * placement and tab order, and bindEvents routes clicks and key-downs through guarded, which shows
 * any exception in the dialogs and lets the loop go on. The processing run, the unpacking and the
 * file choice go through command, which sets busy_ for as long as they last. While busy_ is set,
 * further commands, Button3Click and closing are refused, because the upload's waits dispatch
 * events mid-run. runWindow_ is the view of this window that ProcessingRun and ExtractArchive see;
 * it reads the controls directly.
 */
#include "app/form1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

#include "app/form_run_window.h"
#include "app/virtual_keys.h"
#include "form/error_dialog.h"
#include "register/text.h"

namespace {

// Compared with what VirtualKeyOf gives for a key-down; CheckListBox1KeyDown acts on a letter only
// when the key-down just before it was kAlt.
constexpr uint16_t kAlt = 18;
constexpr uint16_t kKeyZ = 90;
constexpr uint16_t kKeyX = 88;
constexpr uint16_t kKeyC = 67;

struct Placement {
  int left, top, width, height;
};

QFont WindowFont() {
  // Uses the second family when the font database lacks the first; either way at 8 points.
  const QString family = QFontDatabase::families().contains(QStringLiteral("MS Sans Serif"))
                             ? QStringLiteral("MS Sans Serif")
                             : QStringLiteral("DejaVu Sans");
  QFont font(family);
  font.setPointSize(8);
  return font;
}

}  // namespace

#ifndef KVOTER_SERVER_ADDRESS
// Defining KVOTER_SERVER_ADDRESS at build time replaces this default server.
#define KVOTER_SERVER_ADDRESS "127.0.0.1"
#endif

FormSettings DefaultFormSettings() {
  return {ServerSettings{KVOTER_SERVER_ADDRESS, "21"}, DefaultWorkFolder()};
}

// dialogs_ is declared before OpenDialog1, so it is built first and OpenDialog1 can be bound to
// it; a null argument gives Qt dialogs over this window. applyLayout, applyTabOrder and bindEvents
// dereference the pointers createControls sets, so it must run first.
TForm1::TForm1(std::unique_ptr<WindowDialogs> dialogs, FormSettings settings)
    : dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtWindowDialogs>(this)),
      OpenDialog1(*dialogs_),
      settings_(std::move(settings)) {
  createControls();
  applyWindowSettings();
  applyLayout();
  applyTabOrder();
  bindEvents();
  CheckListBox1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::createControls() {
  CheckListBox1 = new CheckListBox(this);
  Button2 = new QPushButton(QString::fromUtf8("Обработать"), this);
  ProgressBar1 = new QProgressBar(this);
  Button3 = new QPushButton(QString::fromUtf8("Выделить все"), this);
  Button1 = new QPushButton(QString::fromUtf8("Выбрать dbf файл"), this);
  Button4 = new QPushButton(QString::fromUtf8("Разархивировать"), this);
  CheckBox1 = new QCheckBox(QString::fromUtf8("Пособия по безработице"), this);

  const std::pair<QWidget*, const char*> names[] = {
      {CheckListBox1, "CheckListBox1"},
      {Button2, "Button2"},
      {ProgressBar1, "ProgressBar1"},
      {Button3, "Button3"},
      {Button1, "Button1"},
      {Button4, "Button4"},
      {CheckBox1, "CheckBox1"},
  };
  // Each control gets its component name as its Qt object name, so findChild can locate it by that
  // name.
  for (const auto& [widget, name] : names) widget->setObjectName(QLatin1String(name));

  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  CheckBox1->setChecked(false);
  // Made after Button2 and ProgressBar1 exist, since the view holds references to them; runWindow_
  // holds a reference to this window.
  importView_ = std::make_unique<FormImportView>(*Button2, *ProgressBar1);
  runWindow_ = std::make_unique<FormRunWindow>(*this);
  // Default actions; they can be replaced, and Button2Click and Button4Click do nothing when the
  // action is empty.
  Button2Action = [this](QObject*) { processingRun(); };
  Button4Action = [this](QObject*) { unpack(); };
  // The upload's waits keep the window painting and answering; commands
  // are ignored meanwhile (see command()).
  ftp.OnWait = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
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
  // Fixed pixel geometry: CheckListBox1 spans 65 to 258 and Button2 starts at 260; the fixed
  // height 317 is CheckBox1's top 300 plus its 17.
  for (const auto& [widget, p] : layout) widget->setGeometry(p.left, p.top, p.width, p.height);
  setFixedSize(220, 317);
  move(276, 115);
}

void TForm1::applyTabOrder() {
  QWidget* const order[] = {CheckListBox1, Button2, ProgressBar1, Button3,
                            Button1,       Button4, CheckBox1};
  // Links each control to the next in array order, so Tab runs from CheckListBox1 to CheckBox1.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm1::bindEvents() {
  // Every click runs its handler inside guarded with the clicked button as Sender; Button1 is
  // bound to FormShow, so it reopens the file choice.
  const auto bind = [this](QPushButton* button, void (TForm1::*handler)(QObject*)) {
    connect(button, &QPushButton::clicked, this,
            [this, button, handler] { guarded([&] { (this->*handler)(button); }); });
  };
  bind(Button1, &TForm1::FormShow);
  bind(Button2, &TForm1::Button2Click);
  bind(Button3, &TForm1::Button3Click);
  bind(Button4, &TForm1::Button4Click);
  // Among the controls only CheckListBox1 forwards key-downs; the window's own arrive through
  // keyPressEvent.
  CheckListBox1->OnKeyDown = [this](QKeyEvent& event) { keyDownFrom(CheckListBox1, event); };
}

void TForm1::guarded(const std::function<void()>& handler) { RunHandler(*dialogs_, handler); }

void TForm1::keyDownFrom(QObject* sender, const QKeyEvent& event) {
  // The key is copied into a local because CheckListBox1KeyDown takes it by reference.
  uint16_t key = VirtualKeyOf(event);
  guarded([&] { CheckListBox1KeyDown(sender, key, event.modifiers()); });
}

void TForm1::showEvent(QShowEvent* event) {
  // Only the window's own showing; restoring it from the task bar is not one.
  if (!event->spontaneous()) guarded([this] { FormShow(this); });
  QWidget::showEvent(event);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // A key a control leaves unhandled travels up to the window; the window
  // takes only its own key-downs (no control has the focus).
  QWidget* focused = focusWidget();
  // When a control has the focus its key was already seen there (CheckListBox1 through OnKeyDown),
  // so handling it here as well would count it twice.
  if (focused == nullptr || focused == this) keyDownFrom(this, *event);
  QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing in the middle of a run would leave its files half-made.
  if (busy_)
    event->ignore();
  else
    QWidget::closeEvent(event);
}

void TForm1::command(const std::function<void()>& body) {
  // A command started while another runs, for instance from an event dispatched during the
  // upload's waits, returns at once.
  if (busy_) return;
  busy_ = true;
  struct Idle {
    bool& busy;
    // Clears busy_ when body ends, by return or by exception, so a failed command does not leave
    // the window locked.
    ~Idle() { busy = false; }
  } idle{busy_};
  body();
}

void TForm1::processingRun() {
  command([this] {
    ProcessingRun(*runWindow_, RunServices{Query1, Query2, ftp, clock_}, settings_.server);
  });
}

void TForm1::unpack() {
  command([this] { ExtractArchive(*runWindow_, settings_.work, processes_); });
}

void TForm1::FormShow(QObject* Sender) {
  // Because FormShow goes through command, the show event, Button1 and Alt then C all refuse to
  // open the dialog during another command.
  command([this, Sender] { chooseFile(Sender); });
}

void TForm1::chooseFile(QObject*) {
  // Both lists are emptied before the dialog, so cancelling it leaves the window with no names.
  CheckListBox1->clear();
  FileListBox1.Clear();
  if (!OpenDialog1.Execute()) return;
  // The list is filled with every file in the chosen file's folder, not only the chosen one.
  FileListBox1.SetDirectory(DirectoryOfPath(OpenDialog1.FileName));
  FileListBox1.Update();
  CheckListBox1->AssignItems(FileListBox1.Items());
}

void TForm1::Button2Click(QObject* Sender) {
  if (Button2Action) Button2Action(Sender);
}

void TForm1::Button3Click(QObject*) {
  // Not a command, but still refused while busy so ticks cannot change under a running command.
  if (busy_) return;
  for (int i = 0; i < CheckListBox1->Count(); ++i) CheckListBox1->SetChecked(i, true);
}

void TForm1::Button4Click(QObject* Sender) {
  if (Button4Action) Button4Action(Sender);
}

void TForm1::CheckListBox1KeyDown(QObject* Sender, uint16_t& Key, Qt::KeyboardModifiers) {
  // Every key-down becomes the previous key, also when a shortcut's handler
  // raises: otherwise a failed run would start again on the next letter.
  struct RememberKey {
    int32_t& previous;
    const uint16_t& key;
    ~RememberKey() { previous = key; }
  } remember{previousKey_, Key};
  // previousKey_ still holds the earlier key here, as RememberKey writes only on leaving: Alt then
  // Z sees kAlt and ticks all, while Alt, Z, Z ticks only once.
  if (Key == kKeyZ && previousKey_ == kAlt) Button3Click(Sender);
  if (Key == kKeyX && previousKey_ == kAlt) Button2Click(Sender);
  if (Key == kKeyC && previousKey_ == kAlt) FormShow(Sender);
}
