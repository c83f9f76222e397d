// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string>

#include "conversion/run/run_reports.h"

// The progress window: how far a run has got, and when it is finished.
class TForm3 : public ProgressView {
 public:
  explicit TForm3(HWND owner);
  ~TForm3() override;

  void Begin() override;
  void SetPosition(int percent) override;
  void SetLabelText(std::string_view text) override;
  void EnableClose() override;
  void Show() override;
  void Hide() override;

  void Button1Click();

  INT_PTR Message(UINT message, WPARAM wParam, LPARAM lParam);
  HWND window = nullptr;

 private:
  HFONT font_ = nullptr;
  bool NeedsRaise() const;

  std::string workingText_;
  // Where the bar was last set: each change costs a paint.
  int position_ = -1;
};

extern TForm3* Form3;
