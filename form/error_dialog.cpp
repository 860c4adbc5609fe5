/*
 * Formats an error message for the default dialog, shows it, and runs handlers so that nothing
 * they raise escapes.
 */
#include "form/error_dialog.h"

#include <exception>

std::string ErrorDialogText(std::string message) {
  // The byte is compared unsigned, so 1251 letters above 0x7F get a dot, while '!', '-' and a
  // space sort before '.' and do not.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

void ShowDefaultError(OperatorDialogs& dialogs, const std::string& message) {
  dialogs.MessageBox(ErrorDialogText(message), kApplicationTitle, DialogButtons::Ok,
                     DialogIcon::Error);
}

void RunHandler(OperatorDialogs& dialogs, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowDefaultError(dialogs, e.what());
  } catch (...) {
    ShowDefaultError(dialogs, "Unknown error");
  }
}
