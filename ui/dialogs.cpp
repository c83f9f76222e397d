// SPDX-License-Identifier: MIT
#include "ui/dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <exception>

#include "conversion/run/conversion_error.h"
#include "ui/form_font.h"
#include "ui/screen_fit.h"

namespace {

// On a screen of at most 1024 pixels Qt makes a message box with a long line
// (a deep path) as wide as the whole screen, leaving no room for its frame,
// and sizes it so anew on each layout request, which fitting it makes: each
// time it is fitted again and that request dropped, else the two would take
// turns for ever, and the window manager, moving it meanwhile, left it off
// the screen.
class FittedMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

  bool event(QEvent* event) override {
    bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
      FitOnScreen(*this);
      QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }
    return handled;
  }
};

void ShowBox(const QString& text, QMessageBox::Icon icon) { MessageBox(text, icon)->exec(); }

}  // namespace

std::unique_ptr<QMessageBox> MessageBox(const QString& text, QMessageBox::Icon icon) {
  auto box = std::make_unique<FittedMessageBox>(icon, QString::fromUtf8(kApplicationTitle), text,
                                                QMessageBox::Ok);
  // A path such as .../<b>draft</b>/out.ren is shown as it is, never as markup.
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  // The windows' own font, and a plain OK, as the program's message dialog.
  box->setFont(FormFont(12, false));
  box->button(QMessageBox::Ok)->setIcon(QIcon());
  return box;
}

void MessageBoxDialogs::ShowMessage(const QString& text) { ShowBox(text, QMessageBox::NoIcon); }

void MessageBoxDialogs::ShowError(const QString& text) { ShowBox(text, QMessageBox::Critical); }

void RunGuarded(Dialogs& dialogs, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const ConversionError& error) {
    // The reason on the lines below, as the run's own messages give it.
    QString text = QString::fromUtf8(error.what()) + QStringLiteral(".");
    if (!error.reason().empty()) text += "\n\n" + QString::fromLocal8Bit(error.reason().c_str());
    dialogs.ShowError(text);
  } catch (const std::exception& error) {
    // The report ends the message with a full stop, even after one.
    dialogs.ShowError(QString::fromUtf8(error.what()) + QStringLiteral("."));
  }
}
