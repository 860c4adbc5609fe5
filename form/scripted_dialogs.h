// Test dialogs of the window, for tests only. ScriptedOpenDialog answers
// the open dialog from a script of paths (nullopt or nothing left: the
// operator cancels) and counts the times it was opened; it is added onto
// any WindowDialogs, so a shell's tests may keep their real message boxes.
// ScriptedDialogs answers message boxes from a queue too (Ok once it is
// empty), records each one shown and calls onMessage first, if set, and
// records each table shown. Texts are 1251 bytes.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "form/window_dialogs.h"

template <class Dialogs = WindowDialogs>
class ScriptedOpenDialog : public Dialogs {
 public:
  using Dialogs::Dialogs;
  bool OpenFile(std::string& path) override {
    ++opens;
    if (answers.empty()) return false;
    const std::optional<std::string> answer = std::move(answers.front());
    answers.pop_front();
    if (!answer) return false;
    path = *answer;
    return true;
  }

  std::deque<std::optional<std::string>> answers;
  int opens = 0;
};

class ScriptedDialogs : public ScriptedOpenDialog<> {
 public:
  struct Shown {
    std::string text, caption;
    DialogButtons buttons;
    DialogIcon icon;
  };

  DialogAnswer MessageBox(const std::string& text, const std::string& caption,
                          DialogButtons buttons, DialogIcon icon) override {
    shown.push_back({text, caption, buttons, icon});
    if (onMessage) onMessage();
    if (replies.empty()) return DialogAnswer::Ok;
    const DialogAnswer reply = replies.front();
    replies.pop_front();
    return reply;
  }

  void ShowTable(const TableDialog& table) override { tables.push_back(table); }

  std::deque<DialogAnswer> replies;
  std::function<void()> onMessage;
  std::vector<Shown> shown;
  std::vector<TableDialog> tables;
};
