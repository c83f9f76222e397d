// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QLocale>
#include <csignal>
#include <exception>

#include "cli/translation.h"
#include "conversion/platform/temporary_cleanup.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/application_identity.h"
#include "ui/application_shutdown.h"
#include "ui/dialogs.h"
#include "ui/file_dialog.h"
#include "ui/qt_translation.h"
#include "ui/screen_colormap.h"
#include "ui/screen_fit.h"

int main(int argc, char** argv) {
  // A full disk or a file-size limit must fail the write, not kill the program.
  std::signal(SIGXFSZ, SIG_IGN);
  RemoveTemporaryOnSignals();
  QApplication application(argc, argv);
  SetApplicationIdentity();
  // The reasons the core gives with a message, in the user's language.
  UseMessageCatalogue();
  // Qt's own texts (file dialogs, message boxes) in the user's language; the
  // program's own are the Japanese texts of its windows.
  QtTexts qtTexts;
  InstallQtTranslation(qtTexts, QLocale());
  // Every window wholly on the screen, whatever its size and pixel density.
  KeepWindowsOnScreen();
  // Seen on the screen as drawn, also by screenshot tools.
  UseTheScreensColormap();
  // Only the main window's closing ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  MessageBoxDialogs dialogs;
  QtFileChooser chooser;
  ApplicationShutdown shutdown;
  int status = 0;
  try {
    Form1 = new TForm1(chooser, dialogs, shutdown);
    // Help and progress belong to the main window: one taskbar entry, above it.
    Form2 = new TForm2(Form1);
    Form3 = new TForm3(Form1);
  } catch (const std::exception& error) {
    dialogs.ShowError(QString::fromUtf8(error.what()) + QStringLiteral("."));
    return 0;
  }
  Form1->show();
  status = QApplication::exec();
  for (QWidget* window :
       {static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form1)}) {
    window->hide();
  }
  delete Form3;
  delete Form2;
  delete Form1;
  return status;
}
