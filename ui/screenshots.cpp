// SPDX-License-Identifier: MIT
// Renders the three windows into PNG files for the README, without a display.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/application_shutdown.h"
#include "ui/dialogs.h"
#include "ui/file_dialog.h"
#include "ui/help_file_path.h"
#include "ui/screen_fit.h"

// Shows each window in turn, lets its pending events run and grabs it into a picture in the given
// folder, then switches the main window's decoding controls on and grabs that window once more. A
// picture that cannot be saved makes the exit status 1 but does not stop the others; a wrong
// number of arguments gives 2 before any window is made.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screenshots HELP-DOCUMENT FOLDER\n");
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Queltaにラブレター"));
  // Has to precede the first show, since windows are fitted as their show events arrive.
  KeepWindowsOnScreen();
  MessageBoxDialogs dialogs;
  QtFileChooser chooser;
  ApplicationShutdown shutdown;
  Form1 = new TForm1(chooser, dialogs, shutdown);
  // Made without a parent, so deleting Form1 would not delete these two; each needs its own delete
  // below.
  Form2 = new TForm2;
  Form3 = new TForm3;
  Form2->LoadHelp(argv[1]);
  Form3->SetPosition(66);

  QDir folder(QString::fromLocal8Bit(argv[2]));
  folder.mkpath(QStringLiteral("."));
  int status = 0;
  for (auto [window, name] : {std::pair<QWidget*, const char*>{Form1, "main-window.png"},
                              {Form2, "help-window.png"},
                              {Form3, "progress-window.png"}}) {
    window->show();
    // No event loop runs here, so events queued by show are handled only by this call.
    QApplication::processEvents();
    if (!window->grab().save(folder.filePath(QString::fromLatin1(name)))) status = 1;
  }
  // The decoding group turned on, in UTF-8, with the attachments' words.
  Form1->findChild<QCheckBox*>(QStringLiteral("CheckBox7"))->setChecked(true);
  Form1->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(1);
  Form1->findChild<QCheckBox*>(QStringLiteral("CheckBox8"))->setChecked(true);
  QApplication::processEvents();
  if (!Form1->grab().save(folder.filePath(QStringLiteral("main-window-decoding.png")))) status = 1;
  // The widgets must be gone before application is destroyed on return.
  delete Form3;
  delete Form2;
  delete Form1;
  return status;
}
