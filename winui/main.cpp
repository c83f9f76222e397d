// SPDX-License-Identifier: MIT
#include <windows.h>

#include <exception>
#include <string>

#include "cli/translation.h"
#include "conversion/platform/win32/process_end.h"
#include "winui/Unit1.h"
#include "winui/Unit2.h"
#include "winui/Unit3.h"
#include "winui/controls.h"
#include "winui/dialogs.h"
#include "winui/file_dialog.h"
#include "winui/message_loop.h"
#include "winui/program_end.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  LoadFormControls();
  // The reasons the core gives with a message, in the user's language.
  UseMessageCatalogue();
  MessageBoxDialogs dialogs;
  CommonFileChooser chooser;
  QuitMessageLoop loop;
  try {
    Form1 = new TForm1(chooser, dialogs, loop);
    // Help and progress belong to the main window: one taskbar entry, above it.
    Form2 = new TForm2(Form1->window);
    Form3 = new TForm3(Form1->window);
  } catch (const std::exception& error) {
    dialogs.ShowError(std::string(error.what()) + ".");
    return 0;
  }
  ShowWindow(Form1->window, SW_SHOW);
  int status = RunMessageLoop();
  for (HWND window : {Form3->window, Form2->window, Form1->window}) ShowWindow(window, SW_HIDE);
  delete Form3;
  delete Form2;
  delete Form1;
  EndProcess(status);
}
