// The shortcuts' cases, shared by the form's tests and the windows' tests:
// key-downs as virtual-key codes from the check list or the window itself,
// and what the operator then sees. A window's test delivers the same keys
// through its own toolkit. Test code only.
#pragma once

#include <cstdint>
#include <vector>

#include "form/form1_core.h"

namespace shortcut_cases {

inline constexpr uint16_t kAlt = 18, kShift = 16, kDown = 40, kEnter = 13, kSpace = 32;
inline constexpr uint16_t kZ = 'Z', kX = 'X', kC = 'C', kF1 = 112;

struct ShortcutCase {
  const char* what;
  FormControl from;
  std::vector<uint16_t> keys;
  int runs;
  bool allTicked;
  int opens;  // open dialogs after the start-up one
  int32_t previousKey;
};

inline const ShortcutCase kShortcuts[] = {
    {"Alt X runs", FormControl::CheckListBox1, {kAlt, kX}, 1, false, 0, kX},
    {"Alt X X runs once", FormControl::CheckListBox1, {kAlt, kX, kX}, 1, false, 0, kX},
    {"Alt X Alt X runs twice", FormControl::CheckListBox1, {kAlt, kX, kAlt, kX}, 2, false, 0, kX},
    {"held Alt repeats, then X",
     FormControl::CheckListBox1,
     {kAlt, kAlt, kAlt, kX},
     1,
     false,
     0,
     kX},
    {"Alt Z ticks all", FormControl::CheckListBox1, {kAlt, kZ}, 0, true, 0, kZ},
    {"Alt C chooses a file", FormControl::CheckListBox1, {kAlt, kC}, 0, false, 1, kC},
    {"Alt Shift Z does nothing", FormControl::CheckListBox1, {kAlt, kShift, kZ}, 0, false, 0, kZ},
    {"Z alone", FormControl::CheckListBox1, {kZ}, 0, false, 0, kZ},
    {"X alone", FormControl::CheckListBox1, {kX}, 0, false, 0, kX},
    {"C alone", FormControl::CheckListBox1, {kC}, 0, false, 0, kC},
    {"Shift Z", FormControl::CheckListBox1, {kShift, kZ}, 0, false, 0, kZ},
    {"Alt Down X", FormControl::CheckListBox1, {kAlt, kDown, kX}, 0, false, 0, kX},
    {"Alt Enter", FormControl::CheckListBox1, {kAlt, kEnter}, 0, false, 0, kEnter},
    {"Space is a key-down too", FormControl::CheckListBox1, {kAlt, kSpace}, 0, false, 0, kSpace},
    {"an unknown key (0) breaks Alt X", FormControl::CheckListBox1, {kAlt, 0, kX}, 0, false, 0, kX},
    {"the window's own Alt X", FormControl::Form1, {kAlt, kX}, 1, false, 0, kX},
    {"the window's own Alt Z", FormControl::Form1, {kAlt, kZ}, 0, true, 0, kZ},
};

}  // namespace shortcut_cases
