// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string_view>

// The caption of every message box and error report.
inline constexpr const char* kApplicationTitle = "Queltaにラブレター";

// The modal boxes the program shows; tests put a fake in their place. Texts
// are UTF-8.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The simple message dialog: the title as caption, no icon, one OK.
  virtual void ShowMessage(std::string_view text) = 0;
  // The default error report: a stop icon, one OK, other windows disabled.
  virtual void ShowError(std::string_view text) = 0;
};

// Dialogs with MessageBoxW, modal to all the program's windows.
class MessageBoxDialogs : public Dialogs {
 public:
  void ShowMessage(std::string_view text) override;
  void ShowError(std::string_view text) override;
};

// Runs a handler; an exception that escapes it drops the rest of its work and
// is shown by the default error report, and the program goes on.
void RunGuarded(Dialogs& dialogs, const std::function<void()>& handler);
