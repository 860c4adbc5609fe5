// The Win32 window under wine on a virtual display: the real window and its
// controls, driven by real input (SendInput: keys and mouse clicks), the
// open dialog scripted, the message boxes real (read and answered by a
// watcher thread as an operator would), the real engine, FTP server and
// archiver behind them.
#include "app/win32/form1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "app/win32/dialogs.h"
#include "app/win32/wide_text.h"
#include "app/win32/window_layout.h"
#include "form/about.h"
#include "form/scripted_dialogs.h"
#include "ftp/fault_ftp_server.h"
#include "ftp/ftp_test_server.h"
#include "platform/temp_dir.h"
#include "transfer/send_journal_samples.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Names = std::vector<std::string>;

namespace {

// Dispatches the window's messages until `done` or 15 s have passed.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    TForm1::PumpMessages();
    Sleep(5);
  }
  return true;
}
void Pump(std::chrono::milliseconds time) {
  PumpUntil([] { return false; }, time);
}

// Real key strokes: "+" presses a key, "-" releases it.
struct Stroke {
  WORD key;
  bool down;
};
void Type(std::initializer_list<Stroke> strokes) {
  std::vector<INPUT> inputs;
  for (const Stroke& s : strokes) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = s.key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(s.key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = s.down ? 0 : KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}
Stroke Down(WORD key) { return {key, true}; }
Stroke Up(WORD key) { return {key, false}; }

// A real click of a mouse button (its down and up flags) at a point of
// `control`'s client area.
void ButtonClickAt(HWND control, POINT at, DWORD down, DWORD up) {
  ClientToScreen(control, &at);
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT inputs[3]{};
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dx = MulDiv(at.x, 65536, width) + 1;
  inputs[0].mi.dy = MulDiv(at.y, 65536, height) + 1;
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1] = inputs[0];
  inputs[1].mi.dwFlags = down | MOUSEEVENTF_ABSOLUTE;
  inputs[2] = inputs[0];
  inputs[2].mi.dwFlags = up | MOUSEEVENTF_ABSOLUTE;
  SendInput(3, inputs, sizeof(INPUT));
}
void ClickAt(HWND control, POINT at) {
  ButtonClickAt(control, at, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
}
void RightClickAt(HWND control, POINT at) {
  ButtonClickAt(control, at, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
}
void Click(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  ClickAt(control, {r.right / 2, r.bottom / 2});
}

std::string TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 511);
  return Cp1251ToUtf8(Narrow(text));
}

// The open dialog answers from a script (nullopt: cancelled), or is the
// real one when a test asks for it; the message boxes are the real ones.
class TestDialogs : public ScriptedOpenDialog<Win32WindowDialogs> {
 public:
  bool OpenFile(std::string& path) override {
    if (!realOpenDialog) return ScriptedOpenDialog::OpenFile(path);
    ++opens;
    return Win32WindowDialogs::OpenFile(path);
  }
  bool realOpenDialog = false;
};

// A visible top-level window of this process of the given window class,
// if any.
struct ClassSearch {
  const wchar_t* className;
  HWND found = nullptr;
};
BOOL CALLBACK FindOfClass(HWND window, LPARAM search) {
  auto& wanted = *reinterpret_cast<ClassSearch*>(search);
  wchar_t name[32] = {};
  GetClassNameW(window, name, 31);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && std::wstring(name) == wanted.className &&
      IsWindowVisible(window)) {
    wanted.found = window;
    return FALSE;
  }
  return TRUE;
}
HWND VisibleOfClass(const wchar_t* className) {
  ClassSearch search{className};
  EnumWindows(FindOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
// A dialog (window class "#32770"), a menu ("#32768").
HWND VisibleDialog() { return VisibleOfClass(L"#32770"); }
HWND VisibleMenu() { return VisibleOfClass(L"#32768"); }

// Types a text as the keyboard would deliver its characters.
void TypeText(const std::wstring& text) {
  std::vector<INPUT> inputs;
  for (wchar_t c : text)
    for (DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = c;
      input.ki.dwFlags = KEYEVENTF_UNICODE | up;
      inputs.push_back(input);
    }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Watches for the process's message boxes from a thread of its own, reads
// each one (caption, text, buttons, icon) and presses the button whose
// caption is next in `presses` (else the first button).
class MessageBoxWatcher {
 public:
  struct Seen {
    std::string caption, text;
    Names buttons;
    bool icon = false;
  };
  explicit MessageBoxWatcher(std::deque<std::string> presses) : presses_(std::move(presses)) {
    thread_ = std::thread([this] { Watch(); });
  }
  ~MessageBoxWatcher() {
    stop_ = true;
    thread_.join();
  }
  std::vector<Seen> Shown() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  static BOOL CALLBACK ReadChild(HWND child, LPARAM seen) {
    auto& s = *reinterpret_cast<std::pair<Seen, std::vector<HWND>>*>(seen);
    wchar_t name[32] = {};
    GetClassNameW(child, name, 31);
    const std::wstring kind = name;
    if (kind == L"Button") {
      std::string caption = TextOf(child);  // without its "&" mnemonic mark
      caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
      s.first.buttons.push_back(caption);
      s.second.push_back(child);
    } else if (kind == L"Static") {
      if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        s.first.icon = true;
      else if (!TextOf(child).empty())
        s.first.text = TextOf(child);
    }
    return TRUE;
  }
  void Watch() {
    HWND answered = nullptr;
    while (!stop_) {
      HWND box = VisibleDialog();
      if (box == nullptr || box == answered) {
        Sleep(20);
        continue;
      }
      Sleep(100);  // as an operator reads it
      std::pair<Seen, std::vector<HWND>> read;
      read.first.caption = TextOf(box);
      EnumChildWindows(box, ReadChild, reinterpret_cast<LPARAM>(&read));
      HWND press = read.second.empty() ? nullptr : read.second.front();
      {
        std::lock_guard lock(mutex_);
        if (!presses_.empty()) {
          for (size_t i = 0; i < read.first.buttons.size(); ++i)
            if (read.first.buttons[i] == presses_.front()) press = read.second[i];
          presses_.pop_front();
        }
        seen_.push_back(read.first);
      }
      answered = box;
      if (press != nullptr) PostMessageW(press, BM_CLICK, 0, 0);
    }
  }

  std::deque<std::string> presses_;
  std::vector<Seen> seen_;
  std::mutex mutex_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// Records what a control shows each time it paints.
class PaintRecorder {
 public:
  explicit PaintRecorder(HWND control) : control_(control) {
    SetWindowSubclass(control_, Proc, 1, reinterpret_cast<DWORD_PTR>(this));
  }
  ~PaintRecorder() { RemoveWindowSubclass(control_, Proc, 1); }
  std::vector<std::string> texts;  // the caption, or the bar's position

 private:
  static LRESULT CALLBACK Proc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR self) {
    if (message == WM_PAINT) {
      auto& recorder = *reinterpret_cast<PaintRecorder*>(self);
      const std::string text = TextOf(control);
      recorder.texts.push_back(
          text.empty() ? std::to_string(SendMessageW(control, PBM_GETPOS, 0, 0)) : text);
    }
    return DefSubclassProc(control, message, wParam, lParam);
  }
  HWND control_;
};

class Win32WindowTest : public testing::Test {
 protected:
  ~Win32WindowTest() override {
    form_.reset();
    fs::current_path(start_);
  }

  // `name` in 1251, made as the Windows name it stands for.
  void File(const std::string& name, const std::string& bytes = "x") {
    std::ofstream(dir_.Path() / fs::path(Wide(name)), std::ios::binary) << bytes;
  }
  std::string PathOf(const std::string& name) const { return (dir_.Path() / name).string(); }

  // Creates and shows the window; the open dialog answers `chosen`.
  void Open(std::optional<std::string> chosen, FormSettings settings = {}) {
    if (settings.server.address.empty()) settings = {{"127.0.0.1", "21"}, Work()};
    settings.journal = JournalPath();  // the test's own, never the account's
    dialogs_.answers = {std::move(chosen)};
    form_ = std::make_unique<TForm1>(dialogs_, settings);
    dialogs_.SetOwner(form_->Handle());
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == form_->Handle(); }));
    Pump(50ms);
  }
  WorkFolder Work() const { return {dir_.Path().string(), (dir_.Path() / "pen").string()}; }
  std::string JournalPath() const {
    return (journalDir_.Path() / "kvoter" / "journal.csv").string();
  }
  // Button2 counts instead of running, unless a test wants the real run.
  void CountRuns() {
    form_->Form().Button2Action = [this](FormControl) { ++runs_; };
  }

  Names Listed() const {
    Names names;
    for (int i = 0; i < form_->CheckListBox1.Count(); ++i)
      names.push_back(form_->CheckListBox1.Items(i));
    return names;
  }
  std::vector<bool> Ticks() const {
    std::vector<bool> ticks;
    for (int i = 0; i < form_->CheckListBox1.Count(); ++i)
      ticks.push_back(form_->CheckListBox1.Checked(i));
    return ticks;
  }
  HWND List() const { return form_->CheckListBox1.Handle(); }
  // Lets the posted input arrive and be handled.
  void Settle() { Pump(150ms); }

  fs::path start_ = fs::current_path();
  TempDir dir_;
  TempDir journalDir_;
  TestDialogs dialogs_;
  std::unique_ptr<TForm1> form_;
  int runs_ = 0;
};

TEST_F(Win32WindowTest, LayoutCaptionsAndWindowAsBuilt) {
  Open(std::nullopt);
  const int dpi = form_->Dpi();
  // Run again by the next test with the screen at another DPI.
  if (const char* expected = getenv("KVOTER_EXPECT_DPI")) {
    EXPECT_EQ(dpi, atoi(expected));
  }
  RECT client;
  GetClientRect(form_->Handle(), &client);
  EXPECT_EQ(client.right, Scaled(TForm1::kClientWidth, dpi));
  EXPECT_EQ(client.bottom, Scaled(TForm1::kClientHeight, dpi));
  EXPECT_EQ(TextOf(form_->Handle()), "Обработка dbf для kvoter");
  RECT outer;
  GetWindowRect(form_->Handle(), &outer);
  EXPECT_EQ(outer.left, Scaled(TForm1::kLeft, dpi));
  EXPECT_EQ(outer.top, Scaled(TForm1::kTop, dpi));
  const LONG style = GetWindowLongW(form_->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));

  struct Expected {
    HWND TForm1::*member;  // null: CheckListBox1
    const char* caption;
    int left, top, width, height;
  };
  const Expected controls[] = {
      {&TForm1::Button1, "Выбрать dbf файл", 0, 0, 220, 21},
      {&TForm1::Button3, "Выделить все", 0, 22, 220, 21},
      {&TForm1::Button4, "Разархивировать", 0, 43, 220, 21},
      {nullptr, "", 0, 65, 220, 193},
      {&TForm1::Button2, "Обработать", 0, 260, 220, 21},
      {&TForm1::ProgressBar1, "", 0, 283, 220, 16},
      {&TForm1::CheckBox1, "Пособия по безработице", 2, 300, 218, 17},
  };
  for (const Expected& c : controls) {
    HWND control = c.member ? form_.get()->*c.member : List();
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, form_->Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right - r.left, r.bottom - r.top}),
              (std::vector<LONG>{Scaled(c.left, dpi), Scaled(c.top, dpi), Scaled(c.width, dpi),
                                 Scaled(c.height, dpi)}))
        << c.caption;
    EXPECT_EQ(TextOf(control), c.caption);
    if (control != List()) {  // the list draws its rows in the font itself
      EXPECT_EQ(SendMessageW(control, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(form_->Font()));
    }
  }
  EXPECT_EQ(SendMessageW(form_->CheckBox1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(form_->ProgressBar1, PBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(SendMessageW(form_->ProgressBar1, PBM_GETRANGE, FALSE, 0), 100);
  // Rows drawn by the window, 13 pixels high at 96 dpi.
  EXPECT_TRUE(GetWindowLongW(List(), GWL_STYLE) & LBS_OWNERDRAWFIXED);
  EXPECT_EQ(SendMessageW(List(), LB_GETITEMHEIGHT, 0, 0), Scaled(Win32CheckList::kItemHeight, dpi));
  // The font: "MS Sans Serif" 8 pt where the system has it.
  LOGFONTW font{};
  GetObjectW(form_->Font(), sizeof font, &font);
  if (std::wstring(font.lfFaceName) == L"MS Sans Serif") {
    EXPECT_EQ(font.lfHeight, -MulDiv(8, dpi, 72));
  }
}

// On a 150 % screen (144 dpi, as the system's setting says) the window keeps
// its physical size: the layout test again, in a new process.
TEST(Win32WindowDpiTest, TheLayoutScalesWithTheScreenAt150Percent) {
  constexpr wchar_t kDesktop[] = L"Control Panel\\Desktop";
  const DWORD dpi = 144;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kDesktop, L"LogPixels", REG_DWORD, &dpi, sizeof dpi),
            ERROR_SUCCESS);
  struct Restore {
    const wchar_t* key;
    ~Restore() { RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"LogPixels"); }
  } restore{kDesktop};
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = std::wstring(L"\"") + self +
                         L"\" --gtest_filter=Win32WindowTest.LayoutCaptionsAndWindowAsBuilt";
  SetEnvironmentVariableW(L"KVOTER_EXPECT_DPI", L"144");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &child);
  SetEnvironmentVariableW(L"KVOTER_EXPECT_DPI", nullptr);
  ASSERT_TRUE(started);
  ASSERT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  DWORD exitCode = 1;
  GetExitCodeProcess(child.hProcess, &exitCode);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_EQ(exitCode, 0u);
}

TEST_F(Win32WindowTest, FocusStartsOnTheListAndTabFollowsTheTabOrder) {
  File("A.DBF");
  Open(PathOf("A.DBF"));
  EXPECT_EQ(GetFocus(), List());
  // CheckListBox1, Button2, (the bar takes no focus), Button3, Button1,
  // Button4, CheckBox1, and round again.
  const HWND expected[] = {form_->Button2, form_->Button3,   form_->Button1,
                           form_->Button4, form_->CheckBox1, List()};
  for (HWND next : expected) {
    Type({Down(VK_TAB), Up(VK_TAB)});
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == next; }, 3s))
        << "expected " << TextOf(next) << ", focus on " << TextOf(GetFocus());
  }
}

// The shortcuts as real key strokes, from the list or from a control that
// has no key handler.
TEST_F(Win32WindowTest, ShortcutDiscipline) {
  struct Case {
    const char* name;
    HWND TForm1::*focus;  // null: the list
    std::vector<Stroke> strokes;
    int runs;
    bool allTicked;
    int opens;  // of the open dialog, the start-up one included
  };
  const Case cases[] = {
      {"Alt X runs", nullptr, {Down(VK_MENU), Down('X'), Up('X'), Up(VK_MENU)}, 1, false, 1},
      {"Alt X X runs once",
       nullptr,
       {Down(VK_MENU), Down('X'), Up('X'), Down('X'), Up('X'), Up(VK_MENU)},
       1,
       false,
       1},
      {"Alt Shift Z does nothing",
       nullptr,
       {Down(VK_MENU), Down(VK_SHIFT), Down('Z'), Up('Z'), Up(VK_SHIFT), Up(VK_MENU)},
       0,
       false,
       1},
      {"Alt Z ticks all", nullptr, {Down(VK_MENU), Down('Z'), Up('Z'), Up(VK_MENU)}, 0, true, 1},
      {"Alt C chooses again",
       nullptr,
       {Down(VK_MENU), Down('C'), Up('C'), Up(VK_MENU)},
       0,
       false,
       2},
      {"X alone does nothing", nullptr, {Down('X'), Up('X')}, 0, false, 1},
      {"Alt X on a button does nothing",
       &TForm1::Button3,
       {Down(VK_MENU), Down('X'), Up('X'), Up(VK_MENU)},
       0,
       false,
       1},
      {"Alt Z on the check box does nothing",
       &TForm1::CheckBox1,
       {Down(VK_MENU), Down('Z'), Up('Z'), Up(VK_MENU)},
       0,
       false,
       1},
  };
  File("A.DBF");
  File("B.DBF");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.opens = 0;
    runs_ = 0;
    Open(PathOf("A.DBF"));
    dialogs_.answers = {PathOf("B.DBF")};
    CountRuns();
    if (c.focus) SetFocus(form_.get()->*c.focus);
    ASSERT_EQ(GetFocus(), c.focus ? form_.get()->*c.focus : List());
    for (const Stroke& s : c.strokes) Type({s});
    Settle();
    EXPECT_EQ(runs_, c.runs);
    EXPECT_EQ(Ticks(), std::vector<bool>(2, c.allTicked));
    EXPECT_EQ(dialogs_.opens, c.opens);
    EXPECT_EQ(Listed(), (Names{"A.DBF", "B.DBF"}));
    form_.reset();
  }
}

TEST_F(Win32WindowTest, SpaceAndAClickOnTheBoxToggleARow) {
  File("A.DBF");
  File("B.DBF");
  Open(PathOf("A.DBF"));
  Type({Down(VK_SPACE), Up(VK_SPACE)});
  ASSERT_TRUE(PumpUntil([&] { return Ticks() == std::vector<bool>{true, false}; }, 3s));
  EXPECT_EQ(form_->Form().PreviousKey(), VK_SPACE);
  Type({Down(VK_SPACE), Up(VK_SPACE)});
  EXPECT_TRUE(PumpUntil([&] { return Ticks() == std::vector<bool>{false, false}; }, 3s));
  // A click on the second row's box toggles it, a click on its name does not.
  RECT first, box;
  SendMessageW(List(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageW(List(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&box));
  EXPECT_EQ(box.top - first.top, Scaled(Win32CheckList::kItemHeight, form_->Dpi()));
  ClickAt(List(), {box.left + 6, (box.top + box.bottom) / 2});
  EXPECT_TRUE(PumpUntil([&] { return Ticks() == std::vector<bool>{false, true}; }, 3s));
  ClickAt(List(), {box.left + 100, (box.top + box.bottom) / 2});
  Settle();
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, true}));
}

// The pixels of a row of the list as the screen shows them.
std::vector<uint32_t> RowPixels(HWND list, int row) {
  RECT r;
  SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  const int width = r.right - r.left, height = r.bottom - r.top;
  std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
  HDC screen = GetDC(list);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  std::copy_n(static_cast<const uint32_t*>(bits), pixels.size(), pixels.begin());
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(list, screen);
  return pixels;
}

// Two long names that differ only where the row has no room left must not
// look the same to the operator.
TEST_F(Win32WindowTest, NamesThatDifferOnlyPastTheRowsWidthAreDrawnDifferently) {
  Open(std::nullopt);
  const std::string start(240, 'A');
  // The first row holds the caret and its focus frame; the two compared do not.
  form_->CheckListBox1.AssignItems({"A.DBF", start + "1.DBF", start + "2.DBF"});
  Settle();
  const std::vector<uint32_t> one = RowPixels(List(), 1), two = RowPixels(List(), 2);
  ASSERT_FALSE(one.empty());
  EXPECT_NE(std::set<uint32_t>(one.begin(), one.end()).size(), 1u) << "the row shows something";
  EXPECT_NE(one, two);
  EXPECT_EQ(form_->CheckListBox1.Items(1), start + "1.DBF") << "the name itself is kept whole";
}

TEST_F(Win32WindowTest, TickAllByTheButtonAndNothingOnAnEmptyList) {
  File("A.DBF");
  File("B.DBF");
  File("C.TXT");
  Open(PathOf("C.TXT"));
  EXPECT_EQ(Listed(), (Names{"A.DBF", "B.DBF", "C.TXT"}));
  form_->CheckListBox1.SetChecked(1, true);
  Click(form_->Button3);
  EXPECT_TRUE(PumpUntil([&] { return Ticks() == std::vector<bool>(3, true); }, 3s));
  // Choosing again (cancelled) empties the list; ticking all then does nothing.
  dialogs_.answers = {std::nullopt};
  Click(form_->Button1);
  ASSERT_TRUE(PumpUntil([&] { return dialogs_.opens == 2; }, 3s));
  EXPECT_TRUE(Listed().empty());
  Click(form_->Button3);
  Settle();
  EXPECT_TRUE(Listed().empty());
}

// Alt F4 closes the window and ends the message loop.
TEST_F(Win32WindowTest, AltF4ClosesTheWindowAndEndsTheLoop) {
  Open(std::nullopt);
  const DWORD loopThread = GetCurrentThreadId();
  std::atomic<bool> ended = false;
  std::thread watchdog([&] {  // a loop that does not end fails, not hangs
    for (int i = 0; i < 1000 && !ended; ++i) Sleep(10);
    if (!ended) PostThreadMessageW(loopThread, WM_QUIT, 1, 0);
  });
  Type({Down(VK_MENU), Down(VK_F4), Up(VK_F4), Up(VK_MENU)});
  const int result = TForm1::Run();
  ended = true;
  watchdog.join();
  EXPECT_EQ(result, 0);  // the window's own quit, not the watchdog's
  EXPECT_EQ(form_->Handle(), nullptr);
}

// The real open dialog, before the window appears: the operator types the
// path of a file and presses Enter; its folder is listed, a Cyrillic name
// too.
TEST_F(Win32WindowTest, TheRealOpenDialogComesFirstAndTakesATypedPath) {
  File("A.DBF");
  File(Cp1251("Пенсии.DBF"));
  dialogs_.realOpenDialog = true;
  std::string title;
  bool windowVisible = true;
  std::thread operatorHand([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 1500 && dialog == nullptr; ++i, Sleep(10)) dialog = VisibleDialog();
    if (dialog == nullptr) return;
    Sleep(300);
    title = TextOf(dialog);
    windowVisible = IsWindowVisible(FindWindowW(L"TForm1", nullptr)) != FALSE;
    TypeText(Wide(PathOf("A.DBF")));
    Type({Down(VK_RETURN), Up(VK_RETURN)});
  });
  Open(std::nullopt);
  operatorHand.join();
  EXPECT_EQ(title, "Открыть");
  EXPECT_FALSE(windowVisible);
  EXPECT_EQ(Listed(), (Names{"A.DBF", Cp1251("Пенсии.DBF")}));
}

// "О программе…" at the foot of the system menu and in the list's context
// menu, each chosen with the keys, and F1: the real message box shows the
// build, the server and the working folder the window uses.
TEST_F(Win32WindowTest, TheSystemMenuTheListsMenuAndF1ShowTheAboutBox) {
  File("A.DBF");
  const ServerSettings server{"10.1.2.3", "21"};
  Open(PathOf("A.DBF"), {server, Work()});
  HMENU system = GetSystemMenu(form_->Handle(), FALSE);
  wchar_t about[64] = {}, last[64] = {};
  GetMenuStringW(system, GetMenuItemCount(system) - 2, about, 63, MF_BYPOSITION);
  GetMenuStringW(system, GetMenuItemCount(system) - 1, last, 63, MF_BYPOSITION);
  EXPECT_EQ(Cp1251ToUtf8(Narrow(about)), "О программе…");
  EXPECT_EQ(Cp1251ToUtf8(Narrow(last)), "Журнал отправки…");
  std::string expected;
  for (const std::string& line : AboutLines(ThisBuild(), server, Work(), JournalPath()))
    expected += (expected.empty() ? "" : "\n") + Cp1251ToUtf8(line);
  ASSERT_NE(expected.find("Рабочая папка: " + Work().folder), std::string::npos) << expected;

  struct Way {
    const char* name;
    std::function<void()> open;
    std::vector<Stroke> inTheMenu;  // none: no menu
  };
  const Way ways[] = {
      {"the system menu (Alt Space), its last item but one",
       [] {
         Type({Down(VK_MENU), Down(VK_SPACE), Up(VK_SPACE), Up(VK_MENU)});
       },
       {Down(VK_UP), Up(VK_UP), Down(VK_UP), Up(VK_UP), Down(VK_RETURN), Up(VK_RETURN)}},
      {"the list's context menu (a right click)",
       [this] {
         RightClickAt(List(), {100, 5});
       },
       {Down(VK_DOWN), Up(VK_DOWN), Down(VK_RETURN), Up(VK_RETURN)}},
      {"F1 on the list",
       [] {
         Type({Down(VK_F1), Up(VK_F1)});
       },
       {}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == List(); }, 3s));
    MessageBoxWatcher watcher({});
    bool menuSeen = false;
    std::thread operatorHand([&] {
      if (way.inTheMenu.empty()) return;
      for (int i = 0; i < 1000 && VisibleMenu() == nullptr; ++i) Sleep(10);
      if (VisibleMenu() == nullptr) return;
      menuSeen = true;
      Sleep(200);
      for (const Stroke& s : way.inTheMenu) Type({s});
    });
    way.open();
    const bool shown =
        PumpUntil([&] { return watcher.Shown().size() == 1 && !form_->Form().Busy(); });
    operatorHand.join();
    if (!way.inTheMenu.empty()) {
      EXPECT_TRUE(menuSeen);
    }
    ASSERT_TRUE(shown);
    const auto box = watcher.Shown().front();
    EXPECT_EQ(box.caption, "О программе");
    EXPECT_EQ(box.text, expected);
    EXPECT_EQ(box.buttons, (Names{"ОК"}));
    Settle();
  }
  // F1 is a key-down like any other.
  EXPECT_EQ(form_->Form().PreviousKey(), VK_F1);
  EXPECT_EQ(Listed(), (Names{"A.DBF"}));
}

// "Журнал отправки…" at the foot of the system menu and in the list's
// context menu, chosen with the keys: the real table dialog shows the
// journal's lines newest first and closes with "Закрыть".
TEST_F(Win32WindowTest, TheMenusOpenTheJournalNewestFirst) {
  File("A.DBF");
  Open(PathOf("A.DBF"));
  FileSendJournal journal(JournalPath());
  AppendSampleSends(journal);
  struct Way {
    const char* name;
    std::function<void()> open;
    std::vector<Stroke> inTheMenu;
  };
  const Way ways[] = {
      {"the system menu (Alt Space), its last item",
       [] {
         Type({Down(VK_MENU), Down(VK_SPACE), Up(VK_SPACE), Up(VK_MENU)});
       },
       {Down(VK_UP), Up(VK_UP), Down(VK_RETURN), Up(VK_RETURN)}},
      {"the list's context menu (a right click), its second item",
       [this] {
         RightClickAt(List(), {100, 5});
       },
       {Down(VK_DOWN), Up(VK_DOWN), Down(VK_DOWN), Up(VK_DOWN), Down(VK_RETURN), Up(VK_RETURN)}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == List(); }, 3s));
    std::atomic<bool> menuSeen = false, tableSeen = false;
    std::string caption;
    Names rows;
    std::thread operatorHand([&] {
      for (int i = 0; i < 1000 && VisibleMenu() == nullptr; ++i) Sleep(10);
      if (VisibleMenu() == nullptr) return;
      menuSeen = true;
      Sleep(200);
      for (const Stroke& s : way.inTheMenu) Type({s});
      HWND table = nullptr;
      for (int i = 0; i < 1000 && (table = VisibleDialog()) == nullptr; ++i) Sleep(10);
      if (table == nullptr) return;
      Sleep(200);
      caption = TextOf(table);
      const HWND list = FindWindowExW(table, nullptr, WC_LISTVIEWW, nullptr);
      const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
      for (int r = 0; r < count; ++r) {
        std::string row;
        for (int c = 0; c < 7; ++c) {
          wchar_t text[128] = {};
          LVITEMW item{};
          item.iSubItem = c;
          item.pszText = text;
          item.cchTextMax = 127;
          SendMessageW(list, LVM_GETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
          row += (c ? "|" : "") + Cp1251ToUtf8(Narrow(text));
        }
        rows.push_back(row);
      }
      tableSeen = true;
      const HWND close = FindWindowExW(table, nullptr, L"Button", nullptr);
      if (close != nullptr) Click(close);
    });
    way.open();
    const bool closed =
        PumpUntil([&] { return tableSeen && VisibleDialog() == nullptr && !form_->Form().Busy(); });
    operatorHand.join();
    EXPECT_TRUE(menuSeen);
    ASSERT_TRUE(tableSeen);
    EXPECT_TRUE(closed);
    EXPECT_EQ(caption, "Журнал отправки");
    EXPECT_EQ(rows, (Names{"14.12.2026|09:06:07|передан|74930607.s06|5|5517.30|PENS1.DBF,PENS2.DBF",
                           "14.12.2026|09:05:07|не передан||5|5517.30|PENS1.DBF,PENS2.DBF"}));
    Settle();
  }
}

// Whole runs: the samples, the real engine, real message boxes, pyftpdlib.
class Win32RunTest : public Win32WindowTest {
 protected:
  Win32RunTest() {
    const fs::path samples = fs::path(getenv("KVOTER_SOURCE_DIR")) / "samples";
    for (const char* f : {"PENS1.DBF", "PENS2.DBF"}) fs::copy_file(samples / f, dir_.Path() / f);
    fs::create_directories(Inbox());
  }
  void OpenOnServer(uint16_t port) {
    Open(PathOf("PENS1.DBF"), {{"127.0.0.1", std::to_string(port)}, Work()});
  }
  fs::path Inbox() const { return ftpd_.Root() / "tmp" / "kvoter"; }
  Names Sent() const {
    Names names;
    for (const auto& e : fs::directory_iterator(Inbox()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  PyFtpServer ftpd_;
};

TEST_F(Win32RunTest, TheSamplesAreSentByteForByteOnYes) {
  OpenOnServer(ftpd_.Port());
  Click(form_->Button3);
  ASSERT_TRUE(PumpUntil([&] { return Ticks() == std::vector<bool>(2, true); }, 3s));
  MessageBoxWatcher watcher({"Да", "Нет"});  // send; keep the dump
  PaintRecorder caption(form_->Button2), bar(form_->ProgressBar1);
  // The button has the focus now: the list takes it back with a click on a
  // name, then Alt X.
  ClickAt(List(), {100, 5});
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == List(); }, 3s));
  Type({Down(VK_MENU), Down('X'), Up('X'), Up(VK_MENU)});
  ASSERT_TRUE(PumpUntil([&] { return watcher.Shown().size() == 2 && !form_->Form().Busy(); }))
      << watcher.Shown().size() << " message boxes";
  const auto shown = watcher.Shown();
  EXPECT_EQ(shown[0].caption, "Список");
  EXPECT_NE(shown[0].text.find("Количество записей - 5"), std::string::npos) << shown[0].text;
  EXPECT_EQ(shown[0].buttons, (Names{"Да", "Нет"}));
  EXPECT_EQ(shown[1].caption, "Результат");
  EXPECT_EQ(shown[1].buttons, (Names{"Да", "Нет"}));
  const Names sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& name : sent) {
    const std::string local = name.find(".s") != std::string::npos ? "74931.txt" : "74931.kkk";
    EXPECT_EQ(ReadBytes(Inbox() / name), ReadBytes(dir_.Path() / local)) << name;
  }
  EXPECT_EQ(Listed(),
            (Names{"7493.txt", "74931.kkk", "74931.txt", "mrg7493.dbf", "PENS1.DBF", "PENS2.DBF"}));
  EXPECT_EQ(TextOf(form_->Button2), "Обработать");
  // The import painted its caption and bar at once, in the middle of the run.
  for (const char* list : {"Обрабатываем: PENS1.DBF", "Обрабатываем: PENS2.DBF"})
    EXPECT_NE(std::find(caption.texts.begin(), caption.texts.end(), list), caption.texts.end())
        << list;
  EXPECT_FALSE(bar.texts.empty());
}

TEST_F(Win32RunTest, ATickedTextFileEndsInTheErrorDialog) {
  File("NOTES.TXT", "not a table");
  OpenOnServer(ftpd_.Port());
  form_->CheckListBox1.SetChecked(0, true);  // NOTES.TXT
  MessageBoxWatcher watcher({});
  Click(form_->Button2);
  ASSERT_TRUE(PumpUntil([&] { return watcher.Shown().size() == 1 && !form_->Form().Busy(); }));
  const auto seen = watcher.Shown().front();
  EXPECT_EQ(seen.caption, "kvoter");
  EXPECT_NE(seen.text.find("NOTES.TXT"), std::string::npos) << seen.text;
  EXPECT_EQ(seen.buttons, (Names{"ОК"}));
  EXPECT_TRUE(seen.icon);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Ticks().front(), true);
}

// "Разархивировать" with the archiver (arj.exe of the tests, first on PATH).
TEST_F(Win32RunTest, AnArchiveIsUnpackedAndListed) {
  fs::copy_file(fs::path(getenv("KVOTER_SOURCE_DIR")) / "samples" / "POSOB.ARJ",
                dir_.Path() / "POSOB.ARJ");
  OpenOnServer(ftpd_.Port());
  ASSERT_EQ(Listed(), (Names{"PENS1.DBF", "PENS2.DBF", "POSOB.ARJ"}));
  RECT row;
  SendMessageW(List(), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
  ClickAt(List(), {row.left + 6, (row.top + row.bottom) / 2});
  ASSERT_TRUE(PumpUntil([&] { return Ticks() == std::vector<bool>{false, false, true}; }, 3s));
  Click(form_->Button4);
  EXPECT_TRUE(PumpUntil([&] { return Listed() == Names{"POSOB1.DBF", "POSOB2.DBF"}; }, 30s));
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, false}));
}

// The upload waits on a server that never answers: the window keeps
// painting and answering, and every command meanwhile is ignored.
TEST_F(Win32RunTest, CommandsAreIgnoredWhileTheUploadWaits) {
  FaultScript script;
  script.greeting = kSilent;
  FaultFtpServer silent(script);
  OpenOnServer(silent.Port());
  form_->CheckListBox1.SetChecked(1, true);
  MessageBoxWatcher watcher({"Да"});
  std::atomic<int> answered = 0;
  std::atomic<bool> inputsSent = false;
  int tickedDuringWait = -1;
  const auto dispatch = form_->Form().ftp.OnWait;
  form_->Form().ftp.OnWait = [&] {
    dispatch();
    if (inputsSent && tickedDuringWait < 0) {
      Settle();
      const std::vector<bool> ticks = Ticks();
      tickedDuringWait = static_cast<int>(std::count(ticks.begin(), ticks.end(), true));
    }
  };
  std::thread operatorHand([&] {
    // At most 10 s for the upload to reach the server; the test fails below.
    for (int i = 0; i < 1000 && silent.Connections() == 0; ++i) Sleep(10);
    if (silent.Connections() == 0) return;
    Sleep(200);
    // The window answers a message from another thread at once.
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(form_->Handle(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result))
      ++answered;
    Click(form_->Button3);
    Click(form_->Button1);
    Click(form_->Button2);
    ClickAt(List(), {100, 5});  // the first row's name: the list takes the focus
    Type({Down(VK_MENU), Down('X'), Up('X'), Up(VK_MENU)});
    Type({Down(VK_MENU), Down('C'), Up('C'), Up(VK_MENU)});
    PostMessageW(form_->Handle(), WM_CLOSE, 0, 0);
    inputsSent = true;
  });
  Click(form_->Button2);
  // The operator's thread is joined before any assertion can leave the test.
  const bool reached = PumpUntil([&] { return silent.Connections() > 0; });
  const bool ended = reached && PumpUntil([&] { return !form_->Form().Busy(); }, 30s);
  operatorHand.join();
  ASSERT_TRUE(reached);
  ASSERT_TRUE(ended);
  Settle();
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(tickedDuringWait, 1);          // Button3 ignored
  EXPECT_EQ(dialogs_.opens, 1);            // Button1 and Alt C ignored
  EXPECT_EQ(silent.Connections(), 1);      // Button2 and Alt X ignored: no second run
  EXPECT_TRUE(IsWindow(form_->Handle()));  // not closed in the middle of the run
  ASSERT_GE(watcher.Shown().size(), 2u);   // the summary, then the upload's message
  EXPECT_EQ(watcher.Shown()[0].caption, "Список");
}

}  // namespace
