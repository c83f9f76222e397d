// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <memory>

#include "conversion/run/run_reports.h"

namespace Ui {
class TForm3;
}

// The progress window: how far a run has got, and when it is finished.
class TForm3 : public QWidget, public ProgressView {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);
  ~TForm3() override;

  void Begin() override;
  void SetPosition(int percent) override;
  void SetLabelText(std::string_view text) override;
  void EnableClose() override;
  void Show() override;
  void Hide() override;

  void Button1Click();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void WaitUntilOnScreen();

  std::unique_ptr<Ui::TForm3> ui;
  int paintedPosition_ = -1;
  // The label's text before any run, from the form.
  QString workingText_;
  // Whether the window has been the active one since it was last raised,
  // and whether another has taken that from it since.
  bool onTop_ = false;
  bool lostTop_ = false;
};

extern TForm3* Form3;
