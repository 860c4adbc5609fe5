// The Windows API for the window's shell. windows.h defines MessageBox as
// a macro (MessageBoxW), which would rename the dialogs' own MessageBox
// member in some files and not in others: it is undefined here, and the
// shell calls MessageBoxW by its name.
#pragma once

#include <windows.h>

#include <commctrl.h>

#undef MessageBox
