// TForm1: the one main window, Form1, as a Qt shell over the form
// (Form1Core), which holds every rule of what the window does. The window
// makes and places the controls and maps them and their events onto the
// form: the check list, the layout check box, Button2's caption with the
// progress bar and the dialogs are the form's FormShell; its own first
// showing → Shown, a button's click → Clicked, the key-downs of the window
// itself and of CheckListBox1 → KeyDown (keys of the other controls never
// reach it), a close request → CanClose, the check list's context menu
// (the form's Menu()) → Chosen; the upload's waits dispatch Qt's events. What Button2 and
// Button4 run, the components and the ticked names are the form's (Form()). Dialogs are the
// window's.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "app/qt/check_list_box.h"
#include "app/qt/dialogs.h"
#include "app/qt/form_import_view.h"
#include "form/form1_core.h"

class QCheckBox;
class QProgressBar;
class QPushButton;

// CheckBox1 as the form reads it.
class CheckBoxView : public LayoutBoxView {
 public:
  explicit CheckBoxView(const QCheckBox& box) : box_(box) {}
  bool Checked() const override;

 private:
  const QCheckBox& box_;
};

class TForm1 : public QWidget {
 public:
  // Without dialogs of its own the window shows Qt's.
  explicit TForm1(std::unique_ptr<WindowDialogs> dialogs = nullptr,
                  FormSettings settings = DefaultFormSettings());
  ~TForm1() override;

  Form1Core& Form() { return form_; }
  WindowDialogs& Dialogs() { return *dialogs_; }
  ImportView& ImportProgress() { return importView_; }
  int32_t PreviousKey() const { return form_.PreviousKey(); }
  bool Busy() const { return form_.Busy(); }

 private:
  std::unique_ptr<WindowDialogs> dialogs_;

 public:
  // The controls, in the order the window declares them.
  CheckListBox* CheckListBox1;
  QPushButton* Button2;
  QProgressBar* ProgressBar1;
  QPushButton* Button3;
  QPushButton* Button1;
  QPushButton* Button4;
  QCheckBox* CheckBox1;

 private:
  FormImportView importView_;
  CheckBoxView layoutBox_;
  Form1Core form_;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void setUpControls();
  void applyWindowSettings();
  void applyLayout();
  void applyTabOrder();
  void bindEvents();
  void keyDownFrom(FormControl sender, const QKeyEvent& event);
  void showMenu(const QPoint& at);  // at: on the screen
};
