// SPDX-License-Identifier: MIT
#include "ui/dialogs.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <exception>

#include "conversion/run/conversion_error.h"
#include "ui/form_font.h"

namespace {

void ShowBox(const QString& text, QMessageBox::Icon icon) { MessageBox(text, icon)->exec(); }

}  // namespace

std::unique_ptr<QMessageBox> MessageBox(const QString& text, QMessageBox::Icon icon) {
  auto box = std::make_unique<QMessageBox>(icon, QString::fromUtf8(kApplicationTitle), text,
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
