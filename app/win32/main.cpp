// The program on Windows: the one window over its form, its message loop.
// An exception escaping the window's creation is shown in the default
// error dialog; the program ends with 0 either way.
#include "app/win32/windows_api.h"

#include "app/win32/dialogs.h"
#include "app/win32/form1.h"
#include "form/error_dialog.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  Win32WindowDialogs dialogs;
  RunHandler(dialogs, [&] {
    TForm1 Form1(dialogs, DefaultFormSettings(), instance);
    dialogs.SetOwner(Form1.Handle());
    Form1.Show();
    TForm1::Run();
  });
  return 0;
}
