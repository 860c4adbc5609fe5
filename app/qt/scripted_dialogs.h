// The form's scripted test dialogs on Qt: they also record, at each open
// dialog, whether the window was on screen then. Texts are 1251 bytes.
#pragma once

#include <QWidget>
#include <QWindow>
#include <vector>

#include "app/qt/dialogs.h"
#include "form/scripted_dialogs.h"

class QtScriptedDialogs : public ScriptedDialogs {
 public:
  bool OpenFile(std::string& path) override {
    windowOnScreenAtOpen.push_back(window && window->windowHandle() &&
                                   window->windowHandle()->isVisible());
    return ScriptedDialogs::OpenFile(path);
  }

  std::vector<bool> windowOnScreenAtOpen;
  QWidget* window = nullptr;
};
