// The main window's layout on Windows as data: the window's styles and
// caption, and each control's window class, caption, styles and place in
// pixels at 96 dpi, listed in tab order (the window's tab order is the
// controls' creation order). Scaled turns a 96-dpi length into the
// screen's.
#pragma once

#include "app/win32/windows_api.h"

inline constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// Tab and the arrow keys move between the controls, as in a dialog.
inline constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;
inline constexpr char kWindowCaption[] = "Обработка dbf для kvoter";

// Control identifiers (never IDOK or IDCANCEL, which the dialog keys send).
enum ControlId : int {
  kButton1 = 101,
  kButton2,
  kButton3,
  kButton4,
  kCheckListBox1,
  kProgressBar1,
  kCheckBox1,
};

struct ControlLayout {
  const char* name;
  int id;
  const wchar_t* windowClass;
  const char* caption;  // UTF-8 source text
  DWORD style;
  DWORD exStyle;
  int left, top, width, height;
};

inline constexpr DWORD kButtonStyle = WS_TABSTOP | BS_PUSHBUTTON;

inline constexpr ControlLayout kControls[] = {
    {"CheckListBox1", kCheckListBox1, WC_LISTBOXW, "",
     WS_TABSTOP | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY |
         LBS_NOINTEGRALHEIGHT,
     WS_EX_CLIENTEDGE, 0, 65, 220, 193},
    {"Button2", kButton2, WC_BUTTONW, "Обработать", kButtonStyle, 0, 0, 260, 220, 21},
    {"ProgressBar1", kProgressBar1, PROGRESS_CLASSW, "", 0, 0, 0, 283, 220, 16},
    {"Button3", kButton3, WC_BUTTONW, "Выделить все", kButtonStyle, 0, 0, 22, 220, 21},
    {"Button1", kButton1, WC_BUTTONW, "Выбрать dbf файл", kButtonStyle, 0, 0, 0, 220, 21},
    {"Button4", kButton4, WC_BUTTONW, "Разархивировать", kButtonStyle, 0, 0, 43, 220, 21},
    {"CheckBox1", kCheckBox1, WC_BUTTONW, "Пособия по безработице", WS_TABSTOP | BS_AUTOCHECKBOX, 0,
     2, 300, 218, 17},
};

inline int Scaled(int length, int dpi) { return MulDiv(length, dpi, 96); }
