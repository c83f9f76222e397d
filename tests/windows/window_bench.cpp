// SPDX-License-Identifier: MIT
// The window's run against mail2ren.exe on the same mails, under Wine: the
// window's forms made as the program makes them, OK pressed, the run timed;
// mail2ren.exe started as a user starts it. Meanwhile another thread asks
// the system whether the window is hung, as Windows does before it shows its
// "not responding" ghost. Prints both times, their ratio, the hung count and
// whether both outputs are the same.
// Usage: window_bench.exe MAIL2REN_EXE [MAILS]
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "conversion/platform/win32/wide_text.h"
#include "tests/test_files.h"
#include "winui/Unit1.h"
#include "winui/Unit2.h"
#include "winui/Unit3.h"
#include "winui/controls.h"
#include "winui/resource.h"

namespace {

class Answers : public FileChooser {
 public:
  std::optional<FileAnswer> Choose(HWND, const FileQuestion&) override {
    FileAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<FileAnswer> answers;
};

class NoDialogs : public Dialogs {
 public:
  void ShowMessage(std::string_view text) override { std::printf("message: %s\n", text.data()); }
  void ShowError(std::string_view text) override { std::printf("error: %s\n", text.data()); }
};

class NoEnd : public ProgramControl {
 public:
  void EndProgram(int) override {}
};

std::string Windows(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

double Seconds(std::chrono::steady_clock::duration time) {
  return std::chrono::duration<double>(time).count();
}

int RunMail2renExe(const std::string& exe, const std::string& list, const std::string& out) {
  std::wstring command = Wide("\"" + exe + "\" -q -o \"" + out + "\" -T \"" + list + "\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  std::string exe = Utf8(argv[1]);
  int count = argc > 2 ? _wtoi(argv[2]) : 5000;
  TempDir dir;
  std::vector<std::string> mails;
  for (int i = 0; i < count; ++i) {
    std::string path = Windows(dir / ("mail" + std::to_string(i) + ".wml"));
    WriteFile(path, "From: someone@example.com\r\nSubject: mail " + std::to_string(i) +
                        "\r\nDate: Mon, 14 Dec 2026 09:00:00 +0900\r\n\r\n" +
                        std::string(400, 'x') + "\r\n");
    mails.push_back(path);
  }
  // The window exchanges the first and the last: the list says that order.
  std::vector<std::string> listed = mails;
  std::swap(listed.front(), listed.back());
  std::string list;
  for (const std::string& mail : listed) list += mail + "\n";
  WriteFile(dir / "list", list);

  LoadFormControls();
  Answers chooser;
  NoDialogs dialogs;
  NoEnd end;
  Form1 = new TForm1(chooser, dialogs, end);
  Form2 = new TForm2(Form1->window);
  Form3 = new TForm3(Form1->window);
  ShowWindow(Form1->window, SW_SHOW);
  FileAnswer inputs;
  for (const std::string& mail : mails) inputs.paths.push_back(Wide(mail));
  FileAnswer output;
  output.paths.push_back(Wide(Windows(dir / "window.ren")));
  chooser.answers = {inputs, output};
  SendDlgItemMessageW(Form1->window, TForm1_Button5, BM_CLICK, 0, 0);
  SendDlgItemMessageW(Form1->window, TForm1_Button4, BM_CLICK, 0, 0);

  // The event loop has run before OK is pressed, as in the program.
  for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
  std::atomic<bool> running{true};
  std::atomic<int> hung{0};
  std::pair<std::atomic<bool>*, std::atomic<int>*> watched{&running, &hung};
  HANDLE watcher = CreateThread(
      nullptr, 0,
      [](void* data) -> DWORD {
        auto* state = static_cast<std::pair<std::atomic<bool>*, std::atomic<int>*>*>(data);
        while (*state->first) {
          if (IsHungAppWindow(Form1->window) || IsHungAppWindow(Form3->window)) ++*state->second;
          Sleep(100);
        }
        return 0;
      },
      &watched, 0, nullptr);
  auto start = std::chrono::steady_clock::now();
  SendDlgItemMessageW(Form1->window, TForm1_Button1, BM_CLICK, 0, 0);
  double window = Seconds(std::chrono::steady_clock::now() - start);
  running = false;
  WaitForSingleObject(watcher, INFINITE);
  CloseHandle(watcher);

  start = std::chrono::steady_clock::now();
  int status = RunMail2renExe(exe, Windows(dir / "list"), Windows(dir / "cli.ren"));
  double command = Seconds(std::chrono::steady_clock::now() - start);
  bool same = status == 0 && ReadFile(dir / "window.ren") == ReadFile(dir / "cli.ren");
  std::printf("| mails | window | mail2ren.exe | ratio | hung | outputs |\n");
  std::printf("|---|---|---|---|---|---|\n");
  std::printf("| %d | %.2f s | %.2f s | %.2f | %d | %s |\n", count, window, command,
              window / command, hung.load(), same ? "identical" : "DIFFER");
  delete Form3;
  delete Form2;
  delete Form1;
  return same ? 0 : 1;
}
