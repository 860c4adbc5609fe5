// TForm1 on Windows: the one main window, Form1, as a Win32 shell over the
// toolkit-free form (Form1Core), which holds every rule. The shell creates
// the controls (positions at 96 dpi scaled by the screen's DPI, "MS Sans
// Serif" 8 pt else the system's message font, the button-face background,
// system menu and close button only, fixed size) and maps their events onto
// the form: the first showing → Shown, a button's click → Clicked, the
// key-downs of the window itself and of CheckListBox1 (WM_KEYDOWN and
// WM_SYSKEYDOWN, as virtual-key codes) → KeyDown, a close → CanClose, the
// form's Menu() at the foot of the window's system menu and as the check
// list's context menu → Chosen. The buttons' and the check box's keys never
// reach it. The upload's waits pump
// the window's messages. Dialogs come from the caller (tests script them)
// and must outlive the window.
#pragma once

#include "app/win32/windows_api.h"

#include <cstdint>
#include <functional>
#include <memory>

#include "app/win32/check_list.h"
#include "app/win32/import_view.h"
#include "form/form1_core.h"

class TForm1 {
 public:
  static constexpr int kClientWidth = 220;
  static constexpr int kClientHeight = 317;
  static constexpr int kLeft = 276;
  static constexpr int kTop = 115;

  // Creates the window, hidden, with every control; focus on CheckListBox1.
  explicit TForm1(WindowDialogs& dialogs, FormSettings settings = DefaultFormSettings(),
                  HINSTANCE instance = GetModuleHandleW(nullptr));
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Runs the form's show (the open dialog comes first), then shows the window.
  void Show();
  // The message loop, until the window is closed; the quit message's code.
  static int Run();
  // Dispatches the messages waiting, without blocking: the upload's waits
  // call it so the window paints and answers meanwhile.
  static void PumpMessages();

  HWND Handle() const { return window_; }
  int Dpi() const { return dpi_; }
  HFONT Font() const { return font_; }
  Form1Core& Form() { return *core_; }

  // The controls, in the order the window declares them.
  Win32CheckList CheckListBox1;
  HWND Button2 = nullptr;
  HWND ProgressBar1 = nullptr;
  HWND Button3 = nullptr;
  HWND Button1 = nullptr;
  HWND Button4 = nullptr;
  HWND CheckBox1 = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK CheckListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR self);
  LRESULT Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  void createWindow(HINSTANCE instance);
  void createFont();
  void createControls(HINSTANCE instance);
  void bindEvents();
  void addMenuItems(HMENU menu) const;
  void contextMenu(LPARAM at);
  bool menuCommand(WPARAM id);  // false: not one of the form's
  void command(int id, int notification);
  void keyDown(FormControl sender, WPARAM key);

  HWND window_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  HWND lastFocus_ = nullptr;
  std::unique_ptr<Win32ImportView> importView_;
  std::unique_ptr<Win32LayoutBox> layoutBox_;
  std::unique_ptr<Form1Core> core_;
};
