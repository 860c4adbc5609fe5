/*
 * Builds the Win32 main window for TForm1 and routes its messages into Form1Core. The
 * constructor's steps depend on each other: DPI, then font, then the window, then the controls
 * (which need window_ and font_), then the core (which needs the controls), then event binding
 * (which needs core_). WindowProc finds the object through GWLP_USERDATA and forwards to Message.
 * CheckListProc subclasses the list so that its key-downs and context menu reach the form. The
 * system menu and the context menu both end in menuCommand. Run and PumpMessages share Dispatch.
 */
#include "app/win32/form1.h"

#include <iterator>

#include "app/win32/wide_text.h"
#include "app/win32/window_layout.h"

namespace {

constexpr wchar_t kWindowClass[] = L"TForm1";

// The form's menu commands, as menu item ids: below the system's own
// (0xF000) and with the low four bits clear, as the system menu wants.
constexpr UINT kFirstMenuId = 0x0100;
// Each command gets its own 0x10 step, so the low four bits stay clear: command 0 gives 0x0100 and
// command 3 gives 0x0130.
UINT MenuId(FormCommand command) { return kFirstMenuId + 0x10 * static_cast<UINT>(command); }

// The screen's DPI: the process is DPI-aware (see the manifest), so this is
// the real one, 96 at 100 %.
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A zero or failed reading falls back to 96, so scaling never divides by or multiplies with
  // nothing.
  return dpi > 0 ? dpi : 96;
}

int CALLBACK NoteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Returning 0 stops the enumeration at the first match, because one match is enough to prove the
  // face exists.
  return 0;
}

bool FontInstalled(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  // At most LF_FACESIZE-1 characters are copied; the zero-initialised struct supplies the
  // terminator.
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteFontFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// Hands a message to its window, the dialog keys (Tab, the arrows) first.
void Dispatch(MSG& message) {
  HWND top = GetAncestor(message.hwnd, GA_ROOT);
  // The check runs against the root window, so a message for any child control still gets dialog
  // navigation. A message it handles is not dispatched a second time.
  if (top != nullptr && IsDialogMessageW(top, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

TForm1::TForm1(WindowDialogs& dialogs, FormSettings settings, HINSTANCE instance) {
  dpi_ = ScreenDpi();
  createFont();
  createWindow(instance);
  createControls(instance);
  // FormShell takes the controls that createControls filled, so the core must be built after them.
  core_ = std::make_unique<Form1Core>(FormShell{CheckListBox1, *layoutBox_, *importView_, dialogs},
                                      std::move(settings));
  bindEvents();
  SetFocus(CheckListBox1.Handle());
}

TForm1::~TForm1() {
  if (window_ != nullptr) {
    // With the user data cleared, the messages sent during destruction go to DefWindowProcW and
    // not to a dying object. As a result, a destroy started by the destructor posts no quit
    // message.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (font_ != nullptr) DeleteObject(font_);
}

void TForm1::createFont() {
  LOGFONTW font{};
  if (FontInstalled(L"MS Sans Serif")) {
    wcscpy(font.lfFaceName, L"MS Sans Serif");
    // The negative height asks for character height, not cell height; at 144 dpi this gives -16.
    font.lfHeight = -MulDiv(8, dpi_, 72);  // -11 at 96 dpi
    font.lfCharSet = DEFAULT_CHARSET;
  } else {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // The system font is used as it comes, without dpi_ scaling.
    font = metrics.lfMessageFont;
  }
  font_ = CreateFontIndirectW(&font);
}

void TForm1::createWindow(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // The class is registered only once per instance, so a second TForm1 reuses it.
  if (!GetClassInfoExW(instance, kWindowClass, &windowClass)) {
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
  }
  // The window's outer size follows from its client area and frame.
  RECT frame{0, 0, Scaled(kClientWidth, dpi_), Scaled(kClientHeight, dpi_)};
  // The rect grows by the caption and frame, so that the client area comes out at the scaled size;
  // FALSE because there is no menu bar.
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, kWindowExStyle);
  const std::wstring caption = WideLiteral(kWindowCaption);
  // WindowProc sets window_ from `this` during WM_NCCREATE, before this call returns, so the check
  // below reads window_ and not the return value.
  CreateWindowExW(kWindowExStyle, kWindowClass, caption.c_str(), kWindowStyle, Scaled(kLeft, dpi_),
                  Scaled(kTop, dpi_), frame.right - frame.left, frame.bottom - frame.top, nullptr,
                  nullptr, instance, this);
  if (window_ == nullptr) throw std::runtime_error("Cannot create the main window");
}

void TForm1::createControls(HINSTANCE instance) {
  const std::pair<int, HWND TForm1::*> members[] = {
      {kButton1, &TForm1::Button1},           {kButton2, &TForm1::Button2},
      {kButton3, &TForm1::Button3},           {kButton4, &TForm1::Button4},
      {kProgressBar1, &TForm1::ProgressBar1}, {kCheckBox1, &TForm1::CheckBox1},
  };
  // Created in tab order: the window's tab order is the controls' Z order.
  for (const ControlLayout& c : kControls) {
    const std::wstring caption = WideLiteral(c.caption);
    HWND control = CreateWindowExW(
        c.exStyle, c.windowClass, caption.c_str(), WS_CHILD | WS_VISIBLE | c.style,
        Scaled(c.left, dpi_), Scaled(c.top, dpi_), Scaled(c.width, dpi_), Scaled(c.height, dpi_),
        window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // The list draws its own rows, so it keeps the font and DPI.
    if (c.id == kCheckListBox1) CheckListBox1.Attach(control, font_, dpi_);
    for (const auto& [id, member] : members)
      if (id == c.id) this->*member = control;
  }
  // Sets the bar's range to 0..100, starting empty.
  SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, 100);
  SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);
  importView_ = std::make_unique<Win32ImportView>(Button2, ProgressBar1);
  layoutBox_ = std::make_unique<Win32LayoutBox>(CheckBox1);
}

void TForm1::bindEvents() {
  // The reference data is `this`, so CheckListProc reaches the form without a lookup.
  SetWindowSubclass(CheckListBox1.Handle(), CheckListProc, 1, reinterpret_cast<DWORD_PTR>(this));
  // FALSE returns the window's own copy of the system menu, which can then be changed.
  HMENU system = GetSystemMenu(window_, FALSE);
  AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
  addMenuItems(system);
  // The upload's waits keep the window painting and answering; the form
  // ignores commands meanwhile.
  core_->ftp.OnWait = PumpMessages;
}

void TForm1::Show() {
  core_->Shown();
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetForegroundWindow(window_);
}

int TForm1::Run() {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
  return static_cast<int>(message.wParam);
}

void TForm1::PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the message loop, which ends on it.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message);
  }
}

void TForm1::addMenuItems(HMENU menu) const {
  for (const FormMenuItem& item : Menu())
    AppendMenuW(menu, MF_STRING, MenuId(item.command), Wide(item.caption).c_str());
}

void TForm1::contextMenu(LPARAM at) {
  // The short casts sign-extend, so negative screen coordinates (on monitors left of or above the
  // primary one) stay negative.
  POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  // From the keyboard (both coordinates -1, whatever the width of LPARAM):
  // under the current row.
  if (point.x == -1 && point.y == -1) {
    RECT row{};
    const LRESULT current = SendMessageW(CheckListBox1.Handle(), LB_GETCARETINDEX, 0, 0);
    SendMessageW(CheckListBox1.Handle(), LB_GETITEMRECT, current, reinterpret_cast<LPARAM>(&row));
    point = {row.left, row.bottom};
    ClientToScreen(CheckListBox1.Handle(), &point);
  }
  HMENU menu = CreatePopupMenu();
  addMenuItems(menu);
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND; 0 means the menu was
  // dismissed.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (chosen != 0) menuCommand(chosen);
}

bool TForm1::menuCommand(WPARAM id) {
  for (const FormMenuItem& item : Menu())
    if ((id & 0xFFF0) == MenuId(item.command)) {
      core_->Chosen(item.command);
      return true;
    }
  return false;
}

void TForm1::command(int id, int notification) {
  // Only clicks count. The check box's id is not in the table, so its clicks are dropped.
  if (notification != BN_CLICKED) return;
  static constexpr std::pair<int, FormControl> kButtons[] = {
      {kButton1, FormControl::Button1},
      {kButton2, FormControl::Button2},
      {kButton3, FormControl::Button3},
      {kButton4, FormControl::Button4},
  };
  for (const auto& [buttonId, button] : kButtons)
    if (buttonId == id) core_->Clicked(button);
}

void TForm1::keyDown(FormControl sender, WPARAM key) {
  ShiftState shift = 0;
  // A negative GetKeyState means the key was down when the message was generated.
  if (GetKeyState(VK_SHIFT) < 0) shift |= kShiftKey;
  if (GetKeyState(VK_MENU) < 0) shift |= kAltKey;
  if (GetKeyState(VK_CONTROL) < 0) shift |= kCtrlKey;
  core_->KeyDown(sender, static_cast<uint16_t>(key), shift);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // Messages that arrive before WM_NCCREATE find no user data and go to DefWindowProcW.
    auto* self = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->Message(window, message, wParam, lParam);
}

LRESULT TForm1::Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      command(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_SYSCOMMAND:
      // Other system commands (move, close) fall through to the default handling.
      if (menuCommand(wParam)) return 0;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Only the window's own key-downs (when no control has the focus).
      keyDown(FormControl::Form1, wParam);
      // The break lets DefWindowProcW still see the key; Alt+F4, for example, still becomes a
      // close.
      break;
    case WM_MEASUREITEM:
      // Sent while the list is being created, before CheckListBox1 knows it.
      if (wParam == kCheckListBox1) {
        // This runs as a static call because CheckListBox1 is not attached yet; the height depends
        // only on the DPI.
        Win32CheckList::MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam), dpi_);
        return TRUE;
      }
      break;
    case WM_DRAWITEM:
      if (wParam == kCheckListBox1) {
        CheckListBox1.DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      break;
    case WM_CTLCOLORSTATIC:
      // The check box on the button-face background.
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      // The returned brush is what the static control paints its background with.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_ACTIVATE:
      // The control with the focus gets it back when the window is active again.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_, focus)) lastFocus_ = focus;
      }
      break;
    case WM_SETFOCUS:
      // Focus given to the top window is passed to the remembered child, or to the list if none is
      // remembered.
      SetFocus(lastFocus_ != nullptr ? lastFocus_ : CheckListBox1.Handle());
      return 0;
    case WM_CLOSE:
      // The form refuses while a command runs: its files would be left half-made.
      if (!core_->CanClose()) return 0;
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // With window_ cleared, the destructor skips DestroyWindow on a handle that is already gone.
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK TForm1::CheckListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR self) {
  // The list's key-downs reach the handler before the list's own handling;
  // then Space toggles the current row, a click the box under it.
  TForm1& form = *reinterpret_cast<TForm1*>(self);
  if (message == WM_CONTEXTMENU) {
    form.contextMenu(lParam);
    return 0;
  }
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
    form.keyDown(FormControl::CheckListBox1, wParam);
  const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
  // This runs after the list's own handling, so it sees the caret and selection the list has just
  // updated.
  form.CheckListBox1.HandleInput(message, wParam, lParam);
  return result;
}
