// SPDX-License-Identifier: MIT
#include "ui/Unit3.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

#include "ui/Unit1.h"
#include "ui/form_font.h"
#include "ui_Unit3.h"

TForm3* Form3 = nullptr;

// A window of its own even with the main window as parent, which keeps it
// above the main window and off the taskbar.
TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TForm3>()) {
  ui->setupUi(this);
  setFont(FormFont(12, false));
  move(323, 269);
  ui->Label1->adjustSize();
  workingText_ = ui->Label1->text();
  connect(ui->Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
}

TForm3::~TForm3() = default;

void TForm3::Begin() {
  ui->Label1->setText(workingText_);
  ui->Label1->adjustSize();
  ui->Button1->setEnabled(false);
  paintedPosition_ = -1;
}

void TForm3::SetPosition(int percent) { ui->ProgressBar1->setValue(percent); }

void TForm3::SetLabelText(std::string_view text) {
  ui->Label1->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  ui->Label1->adjustSize();
  paintedPosition_ = -1;
}

// Close takes the focus, so that Enter closes the window after a run.
void TForm3::EnableClose() {
  ui->Button1->setEnabled(true);
  ui->Button1->setFocus();
  paintedPosition_ = -1;
}

// Raised and activated when it appears, and again only when another window
// has taken the top from it, not for every mail: asked each time, a window
// manager falls tens of seconds behind in a long run, and hands on the
// clicks the user gave meanwhile (the close box, Cancel) only after it.
void TForm3::Show() {
  bool wasHidden = !isVisible();
  // The window system's word on the windows, not the user's input: whether
  // another window has become the active one.
  if (!wasHidden) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  show();
  if (wasHidden || lostTop_) {
    raise();
    activateWindow();
    lostTop_ = false;
  }
  if (wasHidden) WaitUntilOnScreen();
  // The run does not return to the event loop, so the window is painted here,
  // and only when it shows something new: no user input is taken meanwhile.
  if (wasHidden || paintedPosition_ != ui->ProgressBar1->value()) {
    repaint();
    paintedPosition_ = ui->ProgressBar1->value();
  }
}

// A window just shown is on the screen only once the window system has
// mapped and exposed it; painting before that paints nothing. Only the window
// system's events are taken meanwhile: no user input during a run.
void TForm3::WaitUntilOnScreen() {
  constexpr int kMostMilliseconds = 2000;
  QElapsedTimer waited;
  waited.start();
  while (!(windowHandle() != nullptr && windowHandle()->isExposed()) &&
         waited.elapsed() < kMostMilliseconds) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
  }
  paintedPosition_ = -1;
}

void TForm3::Hide() { hide(); }

void TForm3::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    onTop_ = true;
  } else if (onTop_) {
    onTop_ = false;
    lostTop_ = isVisible();
  }
}

void TForm3::Button1Click() {
  close();
  Form1->show();
  Form1->raise();
  Form1->activateWindow();
}
