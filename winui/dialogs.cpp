// SPDX-License-Identifier: MIT
#include "winui/dialogs.h"

#include <windows.h>

#include <exception>
#include <string>

#include "conversion/platform/win32/wide_text.h"
#include "conversion/run/conversion_error.h"

namespace {

// Task modal: every window of the program is disabled while the box is up,
// and the box is centred on the screen, not on a window.
void ShowBox(std::string_view text, UINT icon) {
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(kApplicationTitle).c_str(),
              MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | icon);
}

}  // namespace

void MessageBoxDialogs::ShowMessage(std::string_view text) { ShowBox(text, 0); }

void MessageBoxDialogs::ShowError(std::string_view text) { ShowBox(text, MB_ICONHAND); }

void RunGuarded(Dialogs& dialogs, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const ConversionError& error) {
    // The reason on the lines below, as the run's own messages give it.
    std::string text = std::string(error.what()) + ".";
    if (!error.reason().empty()) text += "\n\n" + error.reason();
    dialogs.ShowError(text);
  } catch (const std::exception& error) {
    // The report ends the message with a full stop, even after one.
    dialogs.ShowError(std::string(error.what()) + ".");
  }
}
