// SPDX-License-Identifier: MIT
// The Win32 forms, driven from inside the process under Wine, as a user's
// clicks and keys reach them.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <richedit.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/mail2ren.h"
#include "conversion/platform/win32/wide_text.h"
#include "conversion/run/messages.h"
#include "tests/test_files.h"
#include "tests/winui/window_picture.h"
#include "winui/Unit1.h"
#include "winui/Unit2.h"
#include "winui/Unit3.h"
#include "winui/controls.h"
#include "winui/form_keys.h"
#include "winui/form_template.h"
#include "winui/message_loop.h"
#include "winui/program_end.h"
#include "winui/resource.h"
#include "winui/selected_paths.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class RecordedDialogs : public Dialogs {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void ShowError(std::string_view text) override { errors.emplace_back(text); }
  std::vector<std::string> messages;
  std::vector<std::string> errors;
};

// Answers each dialog with the next prepared answer, or cancels.
class PreparedChooser : public FileChooser {
 public:
  std::optional<FileAnswer> Choose(HWND, const FileQuestion& question) override {
    asked.push_back(question);
    if (answers.empty()) return std::nullopt;
    FileAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<FileAnswer> answers;
  std::vector<FileQuestion> asked;
};

// Records the ends asked for, and passes them on where a test runs the
// program's own event loop.
class RecordedEnd : public ProgramControl {
 public:
  void EndProgram(int status) override {
    statuses.push_back(status);
    if (loop != nullptr) loop->EndProgram(status);
  }
  std::vector<int> statuses;
  ProgramControl* loop = nullptr;
};

FileAnswer Answer(const std::vector<std::string>& paths) {
  FileAnswer answer;
  for (const std::string& path : paths) answer.paths.push_back(Wide(path));
  return answer;
}

std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The three forms as the program makes them, with fakes for the modal boxes.
class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadFormControls();
    Form1 = new TForm1(chooser, dialogs, end);
    Form2 = new TForm2(Form1->window);
    Form3 = new TForm3(Form1->window);
    ShowWindow(Form1->window, SW_SHOW);
  }
  void TearDown() override {
    delete Form3;
    delete Form2;
    delete Form1;
  }

  void Click(HWND form, int id) { SendMessageW(GetDlgItem(form, id), BM_CLICK, 0, 0); }
  // A key as the program's event loop hands it to the form.
  void Key(HWND control, WPARAM key) {
    MSG message{control, WM_KEYDOWN, key, 0, 0, {}};
    if (!TakeFormKey(message)) DispatchMessageW(&message);
  }
  // Where a control is in its form's client area, in the pixels of a form
  // whose font has the dialog base units of "ＭＳ Ｐゴシック" 9 pt at 96 dpi
  // (6 by 12): where the system gives the font another size, the form grows
  // with it.
  RECT Place(HWND form, int id) {
    RECT place;
    GetWindowRect(GetDlgItem(form, id), &place);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&place), 2);
    RECT base{0, 0, 4, 8};
    MapDialogRect(form, &base);
    place.left = MulDiv(place.left, 6, base.right);
    place.right = MulDiv(place.right, 6, base.right);
    place.top = MulDiv(place.top, 12, base.bottom);
    place.bottom = MulDiv(place.bottom, 12, base.bottom);
    return place;
  }
  std::string Choose(const std::vector<std::string>& inputs, const std::string& output) {
    chooser.answers = {Answer(inputs), Answer({output})};
    Click(Form1->window, TForm1_Button5);
    Click(Form1->window, TForm1_Button4);
    return output;
  }

  RecordedDialogs dialogs;
  PreparedChooser chooser;
  RecordedEnd end;
};

TEST_F(Forms, StartAsTheFormsSay) {
  HWND form = Form1->window;
  EXPECT_EQ(ControlText(form, TForm1_Edit1), "右のボタンで指定してください");
  EXPECT_EQ(ControlText(form, TForm1_Edit2), "右のボタンで指定してください");
  EXPECT_EQ(ControlText(form, TForm1_Edit3), "76");
  std::map<int, UINT> states = {
      {TForm1_CheckBox1, BST_INDETERMINATE}, {TForm1_CheckBox2, BST_CHECKED},
      {TForm1_CheckBox3, BST_UNCHECKED},     {TForm1_CheckBox4, BST_CHECKED},
      {TForm1_CheckBox5, BST_UNCHECKED},     {TForm1_CheckBox6, BST_UNCHECKED},
      {TForm1_RadioButton1, BST_CHECKED},    {TForm1_RadioButton2, BST_UNCHECKED}};
  for (auto [id, state] : states) EXPECT_EQ(IsDlgButtonChecked(form, id), state) << id;
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form, TForm1_CheckBox1)));
  // Decoding is there; the charset only with it; documents not yet.
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(form, TForm1_CheckBox7)));
  EXPECT_EQ(IsDlgButtonChecked(form, TForm1_CheckBox7), BST_UNCHECKED);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form, TForm1_ComboBox1)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form, TForm1_CheckBox8)));
  EXPECT_THAT(ControlText(form, TForm1_Label8), HasSubstr("Windows 版ではまだ取り込めません"));
  EXPECT_EQ(ControlText(form, 0 + TForm1_Label1), "処理するメール（複数選択可能）");
  EXPECT_EQ(Utf8([&] {
              wchar_t caption[128];
              GetWindowTextW(form, caption, 128);
              return std::wstring(caption);
            }()),
            "Queltaにラブレター（Orvendo版） v" APP_VERSION);
  EXPECT_EQ(ControlText(Form3->window, TForm3_Label1), "Queltaさんへのラブレターを書いています。");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Form3->window, TForm3_Button1)));
  EXPECT_FALSE(IsWindowVisible(Form2->window));
  EXPECT_FALSE(IsWindowVisible(Form3->window));
  EXPECT_EQ(SendDlgItemMessageW(Form3->window, TForm3_ProgressBar1, PBM_GETSTEP, 0, 0), 5);
  struct Font {
    int id;
    int pixels;
    bool bold;
  };
  for (Font font : {Font{TForm1_Label1, 16, true}, Font{TForm1_Label3, 15, true},
                    Font{TForm1_Edit3, 13, false}}) {
    LOGFONTW shape{};
    GetObjectW(reinterpret_cast<HFONT>(SendDlgItemMessageW(form, font.id, WM_GETFONT, 0, 0)),
               sizeof shape, &shape);
    EXPECT_EQ(shape.lfHeight, -MulDiv(font.pixels, static_cast<int>(GetDpiForWindow(form)), 96))
        << font.id;
    EXPECT_EQ(shape.lfWeight >= FW_BOLD, font.bold) << font.id;
  }
  // Every form carries the program's icon, help and progress too.
  for (HWND each : {Form1->window, Form2->window, Form3->window}) {
    EXPECT_NE(SendMessageW(each, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(each, WM_GETICON, ICON_SMALL, 0), 0);
  }
}

// Places of the form tables, in pixels at 96 dpi, within the rounding of
// dialog units; a label's size follows its caption (tested below).
TEST_F(Forms, ControlsWhereTheFormTablesPutThem) {
  struct Case {
    HWND form;
    int id;
    RECT designed;  // left, top, right, bottom
  };
  auto at = [](LONG x, LONG y, LONG w, LONG h) { return RECT{x, y, x + w, y + h}; };
  const Case cases[] = {
      {Form1->window, TForm1_Label1, at(16, 8, 232, 16)},
      {Form1->window, TForm1_Edit1, at(40, 32, 233, 20)},
      {Form1->window, TForm1_Button5, at(280, 32, 81, 25)},
      {Form1->window, TForm1_Button4, at(280, 88, 81, 25)},
      {Form1->window, TForm1_CheckBox6, at(24 + 128, 144 + 80, 97, 17)},
      {Form1->window, TForm1_Edit3, at(48, 296, 33, 21)},
      {Form1->window, TForm1_RadioButton2, at(168 + 88, 288 + 16, 57, 17)},
      {Form3->window, TForm3_ProgressBar1, at(48, 8, 337, 41)},
      {Form3->window, TForm3_Button1, at(288, 80, 97, 41)},
  };
  for (const Case& c : cases) {
    RECT place = Place(c.form, c.id);
    EXPECT_NEAR(place.left, c.designed.left, 2) << c.id;
    EXPECT_NEAR(place.top, c.designed.top, 2) << c.id;
    if (c.id == TForm1_Label1) continue;
    EXPECT_NEAR(place.right, c.designed.right, 2) << c.id;
    EXPECT_NEAR(place.bottom, c.designed.bottom, 2) << c.id;
  }
}

// At any scale every form is wholly on the screen, and a main window cut in
// height scrolls to its last control.
TEST_F(Forms, EveryFormFitsTheWorkArea) {
  RECT area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  for (HWND form : {Form1->window, Form2->window, Form3->window}) {
    ShowWindow(form, SW_SHOW);
    RECT place;
    GetWindowRect(form, &place);
    EXPECT_GE(place.left, area.left);
    EXPECT_GE(place.top, area.top);
    EXPECT_LE(place.right, area.right);
    EXPECT_LE(place.bottom, area.bottom);
  }
  RECT client;
  GetClientRect(Form1->window, &client);
  SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
  bool hasBar =
      GetScrollInfo(Form1->window, SB_VERT, &bar) && bar.nMax >= static_cast<int>(bar.nPage);
  SIZE designed = DesignedClientSize(Form1->window, IDD_TFORM1);
  EXPECT_EQ(hasBar, designed.cy > client.bottom);
  // The bar does not cover the form's right side: the screen has room.
  EXPECT_GE(client.right, designed.cx);
  SendMessageW(Form1->window, WM_VSCROLL, SB_BOTTOM, 0);
  RECT ok;
  GetWindowRect(GetDlgItem(Form1->window, TForm1_Button1), &ok);
  MapWindowPoints(nullptr, Form1->window, reinterpret_cast<POINT*>(&ok), 2);
  EXPECT_GE(ok.top, 0);
  EXPECT_LE(ok.bottom, client.bottom);
  // Back at the top by the wheel, and by the bar's top.
  auto firstTop = [&] {
    RECT label;
    GetWindowRect(GetDlgItem(Form1->window, TForm1_Label1), &label);
    MapWindowPoints(nullptr, Form1->window, reinterpret_cast<POINT*>(&label), 2);
    return label.top;
  };
  LONG top = firstTop();
  SendMessageW(Form1->window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA * 40), 0);
  EXPECT_GE(firstTop(), top);
  EXPECT_GT(firstTop(), 0);
  SendMessageW(Form1->window, WM_VSCROLL, SB_BOTTOM, 0);
  SendMessageW(Form1->window, WM_VSCROLL, SB_TOP, 0);
  EXPECT_GT(firstTop(), 0);
}

// With SCREENSHOT_DIR set, the forms as a user sees them, for the
// documentation: the main form, the progress form after a run, help.
TEST_F(Forms, Pictures) {
  const char* pictures = getenv("SCREENSHOT_DIR");
  if (pictures == nullptr) GTEST_SKIP() << "SCREENSHOT_DIR not set";
  std::string prefix = "Z:" + WindowsPath(pictures) + "\\windows-";
  // The mails of a user's own folder, not the build's paths.
  const std::string folder = "C:\\users\\Public\\Documents\\メール";
  const std::string mail = folder + "\\0001.wml";
  const std::string output = folder + "\\メール.ren";
  CreateDirectoryW(Wide(folder).c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(Wide(WindowsPath(FixturePath("worked_example.wml"))).c_str(),
                        Wide(mail).c_str(), FALSE));
  Choose({mail}, output);
  Click(Form1->window, TForm1_Button1);
  Click(Form1->window, TForm1_Button3);
  for (auto [form, name] :
       {std::pair{Form1->window, "main-window"}, std::pair{Form3->window, "progress-window"},
        std::pair{Form2->window, "help-window"}}) {
    // Alone on the screen: help and progress, owned by the main form, stay
    // above it.
    for (HWND other : {Form1->window, Form2->window, Form3->window}) {
      ShowWindow(other, other == form ? SW_SHOW : SW_HIDE);
    }
    SetForegroundWindow(form);
    RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Wine puts what was painted on the X display from its event loop: a
    // second of it, for a picture, not for a test's verdict.
    for (ULONGLONG until = GetTickCount64() + 1000; GetTickCount64() < until;) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) {
        DispatchMessageW(&message);
      }
    }
    EXPECT_TRUE(SaveWindowPicture(form, prefix + name + ".bmp")) << name;
  }
  DeleteFileW(Wide(output).c_str());
  DeleteFileW(Wide(mail).c_str());
  RemoveDirectoryW(Wide(folder).c_str());
}

// Every label shows its whole caption, measured here line by line in the
// font the system gave it: at every scale, and whether or not the system
// has the forms' own font.
TEST_F(Forms, LabelsShowTheirWholeCaption) {
  std::vector<std::pair<HWND, int>> labels;
  for (int id : {TForm1_Label1, TForm1_Label2, TForm1_Label3, TForm1_Label4, TForm1_Label5,
                 TForm1_Label6, TForm1_Label7}) {
    labels.emplace_back(Form1->window, id);
  }
  labels.emplace_back(Form3->window, TForm3_Label1);
  for (auto [form, id] : labels) {
    HWND label = GetDlgItem(form, id);
    std::wstring caption = Wide(ControlText(form, id));
    HDC context = GetDC(label);
    HGDIOBJ old =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE widest{0, 0};
    size_t begin = 0;
    int lines = 0;
    for (size_t end; begin <= caption.size(); begin = end + 2, ++lines) {
      end = std::min(caption.find(L"\r\n", begin), caption.size());
      SIZE line;
      GetTextExtentPoint32W(context, caption.data() + begin, static_cast<int>(end - begin), &line);
      widest = {std::max(widest.cx, line.cx), line.cy};
    }
    SelectObject(context, old);
    ReleaseDC(label, context);
    RECT shown;
    GetClientRect(label, &shown);
    EXPECT_GE(shown.right, widest.cx) << ControlText(form, id);
    EXPECT_GE(shown.bottom, widest.cy * lines) << ControlText(form, id);
  }
}

TEST_F(Forms, TabGoesInTheFormsOrder) {
  HWND form = Form1->window;
  std::vector<int> order;
  HWND first = GetDlgItem(form, TForm1_CheckBox2);
  HWND at = first;
  do {
    order.push_back(GetDlgCtrlID(at));
    at = GetNextDlgTabItem(form, at, FALSE);
  } while (at != first && order.size() < 30);
  EXPECT_THAT(order,
              ElementsAre(TForm1_CheckBox2, TForm1_CheckBox3, TForm1_CheckBox4, TForm1_CheckBox5,
                          TForm1_CheckBox6, TForm1_Button1, TForm1_Button2, TForm1_Button3,
                          TForm1_Edit1, TForm1_Edit2, TForm1_Button4, TForm1_Button5, TForm1_Edit3,
                          TForm1_RadioButton1, TForm1_CheckBox7));
}

// With decoding checked, the window writes what mail2ren --decode writes,
// in the charset chosen; an Outlook message is read as the mail it stands
// for.
TEST_F(Forms, ADecodingRunWritesWhatMail2renDecodeWrites) {
  TempDir dir;
  std::vector<std::string> mails;
  for (const char* name : {"mime/iso2022jp.eml", "mime/sjis_header.eml", "mime/html_only.eml",
                           "corpus/mobile_sjis_nec.eml", "outlook/made/japanese_unicode.msg",
                           "corpus/outlook_windows1252.eml"}) {
    mails.push_back(WindowsPath(FixturePath(name)));
  }
  std::string output = Choose(mails, dir / "out.ren");
  Click(Form1->window, TForm1_CheckBox7);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Form1->window, TForm1_ComboBox1)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Form1->window, TForm1_Label7)));
  SendDlgItemMessageW(Form1->window, TForm1_ComboBox1, CB_SETCURSEL, 1, 0);
  Click(Form1->window, TForm1_Button1);
  ASSERT_THAT(dialogs.messages, ElementsAre());
  // The window takes the first and last chosen exchanged, as in the run above.
  std::vector<std::string> arguments = {"--decode", "--charset=UTF-8", "-o",     dir / "cli.ren",
                                        mails[5],   mails[1],          mails[2], mails[3],
                                        mails[4],   mails[0]};
  ASSERT_EQ(Mail2ren(arguments), 0);
  EXPECT_EQ(ReadFile(output), ReadFile(dir / "cli.ren"));
  EXPECT_THAT(ReadFile(output), HasSubstr("#T 会議の件"));
  // Unchecked again, the charset is out of reach and the bytes are copied.
  Click(Form1->window, TForm1_CheckBox7);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Form1->window, TForm1_ComboBox1)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Form1->window, TForm1_Label7)));
  Click(Form1->window, TForm1_Button1);
  EXPECT_THAT(ReadFile(output), Not(HasSubstr("#T 会議の件")));
}

// OK converts the chosen mails, first and last exchanged, into what
// mail2ren writes of them; the progress window then says it is finished.
TEST_F(Forms, ARunWritesWhatMail2renWrites) {
  TempDir dir;
  std::vector<std::string> mails;
  for (const char* name :
       {"worked_example.wml", "corpus/forwarded.eml", "corpus/empty_subject.eml"}) {
    mails.push_back(WindowsPath(FixturePath(name)));
  }
  std::string output = Choose(mails, dir / "out.ren");
  CheckDlgButton(Form1->window, TForm1_CheckBox3, BST_CHECKED);
  Click(Form1->window, TForm1_RadioButton2);
  SetControlText(Form1->window, TForm1_Edit3, "60");
  Click(Form1->window, TForm1_Button1);
  // Of several files the box shows the first; the save box its one.
  EXPECT_EQ(ControlText(Form1->window, TForm1_Edit1), mails[0]);
  EXPECT_EQ(ControlText(Form1->window, TForm1_Edit2), output);
  ASSERT_THAT(dialogs.messages, ElementsAre());
  ASSERT_EQ(Mail2ren({"-k", "from,to,date", "-w", "60", "--no-file-name", "-o", dir / "cli.ren",
                      mails[2], mails[1], mails[0]}),
            0);
  EXPECT_EQ(ReadFile(output), ReadFile(dir / "cli.ren"));
  EXPECT_TRUE(IsWindowVisible(Form3->window));
  EXPECT_EQ(ControlText(Form3->window, TForm3_Label1),
            "お待たせしました。\r\n処理は終了しました。\r\nあとはQueltaさんに\r\n登録してもらってく"
            "ださい。");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Form3->window, TForm3_Button1)));
  EXPECT_EQ(SendDlgItemMessageW(Form3->window, TForm3_ProgressBar1, PBM_GETPOS, 0, 0), 100);
  EXPECT_THAT(end.statuses, ElementsAre());
  // A second run starts as the first did: not yet finished, Close disabled.
  std::string first = ReadFile(output);
  Click(Form1->window, TForm1_Button1);
  EXPECT_NE(ReadFile(output), first);  // the order exchanged back
  ShowWindow(Form1->window, SW_HIDE);
  Click(Form3->window, TForm3_Button1);
  EXPECT_FALSE(IsWindowVisible(Form3->window));
  EXPECT_TRUE(IsWindowVisible(Form1->window));
}

TEST_F(Forms, AnUnopenableMailEndsTheProgramWithStatusOne) {
  TempDir dir;
  WriteFile(dir / "out.ren", "old");
  Choose({WindowsPath(FixturePath("worked_example.wml")), WindowsPath(dir / "missing.wml")},
         dir / "out.ren");
  Click(Form1->window, TForm1_Button1);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_THAT(dialogs.messages[0], StartsWith(std::string(messages::kCannotOpenInput)));
  EXPECT_THAT(dialogs.messages[0], HasSubstr("missing.wml"));
  EXPECT_THAT(end.statuses, ElementsAre(1));
  EXPECT_EQ(ReadFile(dir / "out.ren"), "old");
}

// Tab reaches every control of a form cut in height (at a large scale), and
// the form scrolls to the one it reaches.
TEST_F(Forms, TabScrollsTheFocusedControlIntoView) {
  HWND form = Form1->window;
  SetFocus(GetDlgItem(form, TForm1_CheckBox2));
  RECT client;
  GetClientRect(form, &client);
  for (int step = 0; step < 15; ++step) {
    Key(GetFocus(), VK_TAB);
    RECT place;
    GetWindowRect(GetFocus(), &place);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_GE(place.top, 0) << GetDlgCtrlID(GetFocus());
    EXPECT_LE(place.bottom, client.bottom) << GetDlgCtrlID(GetFocus());
  }
}

// The progress window comes back over the main window when shown again,
// not over a program the user went to.
TEST_F(Forms, ProgressComesBackOverTheMainWindow) {
  Form3->Show();
  SetForegroundWindow(Form1->window);
  ASSERT_EQ(GetForegroundWindow(), Form1->window);
  Form3->Show();
  EXPECT_EQ(GetForegroundWindow(), Form3->window);
}

// The program's own event loop, the user pressing Enter on the form: the run
// drops the input queued meanwhile, but the end it asked for stays.
TEST_F(Forms, AnUnopenableMailEndsTheEventLoopWithStatusOne) {
  TempDir dir;
  std::string mail = WindowsPath(FixturePath("worked_example.wml"));
  Choose({mail, WindowsPath(dir / "missing.wml"), mail}, dir / "out.ren");
  QuitMessageLoop quit;
  end.loop = &quit;
  PostMessageW(GetDlgItem(Form1->window, TForm1_Edit3), WM_KEYDOWN, VK_RETURN, 0);
  // A loop that does not end fails here rather than at the test's time limit.
  UINT_PTR guard =
      SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); });
  EXPECT_EQ(RunMessageLoop(), 1);
  KillTimer(nullptr, guard);
  EXPECT_THAT(end.statuses, ElementsAre(1));
}

// A run answers the system between mails (a window that does not answer for
// 5 s is marked hung): a message sent to the progress window from another
// thread as the run starts is answered while it goes on. The close box
// clicked meanwhile (the system command the window manager's close request
// becomes) is dropped, also when the loop takes it only after the run.
TEST_F(Forms, ARunAnswersTheSystemWhileItWorks) {
  TempDir dir;
  std::vector<std::string> mails;
  for (int i = 0; i < 2000; ++i) {
    std::string path = dir / ("m" + std::to_string(i) + ".wml");
    WriteFile(path, "Subject: " + std::to_string(i) + "\n\nbody\n");
    mails.push_back(WindowsPath(path));
  }
  Choose(mails, dir / "out.ren");
  struct Sender {
    HANDLE sending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> runEnded{false};
    bool answeredDuringRun = false;
  } sender;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* data) -> DWORD {
        auto& sender = *static_cast<Sender*>(data);
        SetEvent(sender.sending);
        PostMessageW(Form1->window, WM_SYSCOMMAND, SC_CLOSE, 0);
        DWORD_PTR result = 0;
        SendMessageTimeoutW(Form3->window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
        sender.answeredDuringRun = !sender.runEnded;
        SetEvent(sender.done);
        return 0;
      },
      &sender, 0, nullptr);
  WaitForSingleObject(sender.sending, INFINITE);
  Click(Form1->window, TForm1_Button1);
  sender.runEnded = true;
  // Answered now, if not during the run, so that the thread ends.
  while (MsgWaitForMultipleObjects(1, &sender.done, FALSE, INFINITE, QS_SENDMESSAGE) ==
         WAIT_OBJECT_0 + 1) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  WaitForSingleObject(thread, INFINITE);
  for (HANDLE handle : {thread, sender.sending, sender.done}) CloseHandle(handle);
  EXPECT_TRUE(sender.answeredDuringRun);
  EXPECT_THAT(dialogs.messages, ElementsAre());
  // What the event loop then finds.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_THAT(end.statuses, ElementsAre());
}

// Enter presses OK, Esc Cancel; with no choice made OK asks for files.
TEST_F(Forms, EnterAndEscPressOkAndCancel) {
  Key(GetDlgItem(Form1->window, TForm1_Edit3), VK_RETURN);
  EXPECT_THAT(dialogs.messages, ElementsAre(std::string(messages::kChooseFiles)));
  EXPECT_THAT(end.statuses, ElementsAre());
  Key(GetDlgItem(Form1->window, TForm1_Edit3), VK_ESCAPE);
  EXPECT_THAT(end.statuses, ElementsAre(0));
  SendMessageW(Form1->window, WM_CLOSE, 0, 0);
  EXPECT_THAT(end.statuses, ElementsAre(0, 0));
}

// What is not for a form's keys goes on to the event loop's dispatch.
TEST_F(Forms, MessagesNotForTheFormsAreLeftToTheLoop) {
  MSG thread{nullptr, WM_APP, 0, 0, 0, {}};
  EXPECT_FALSE(TakeFormKey(thread));
}

// A cancelled dialog empties its list though the box keeps the old name.
TEST_F(Forms, ACancelledOpenDialogLeavesNothingToConvert) {
  TempDir dir;
  std::string mail = WindowsPath(FixturePath("worked_example.wml"));
  Choose({mail}, dir / "out.ren");
  Click(Form1->window, TForm1_Button5);  // cancelled: no answer left
  EXPECT_EQ(ControlText(Form1->window, TForm1_Edit1), mail);
  Click(Form1->window, TForm1_Button1);
  EXPECT_THAT(dialogs.messages, ElementsAre(std::string(messages::kChooseFiles)));
  ASSERT_EQ(chooser.asked.size(), 3u);
  EXPECT_EQ(chooser.asked[2].fileName, Wide(mail));
  EXPECT_EQ(chooser.asked[2].filters[3].patterns, L"*.htm;*.html");
  EXPECT_EQ(chooser.asked[2].filters.back().name, L"Outlook のメッセージ");
  EXPECT_EQ(chooser.asked[2].filters.back().patterns, L"*.msg");
}

// Files dropped from the desktop are the chosen mails; a folder is walked.
TEST_F(Forms, DroppedFilesAndFoldersAreConverted) {
  TempDir dir;
  std::filesystem::create_directory(PathOf(dir / "mails"));
  WriteFile(dir / "mails/1.wml", "Subject: A\r\n\r\nbody\r\n");
  WriteFile(dir / "mails/2.wml", "Subject: B\r\n\r\nbody\r\n");
  std::wstring files = Wide(WindowsPath(dir / "mails")) + L'\0' + L'\0';
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + files.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(drop + 1, files.data(), files.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  SendMessageW(Form1->window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  EXPECT_EQ(ControlText(Form1->window, TForm1_Edit1), WindowsPath(dir / "mails"));
  chooser.answers = {Answer({dir / "out.ren"})};
  Click(Form1->window, TForm1_Button4);
  Click(Form1->window, TForm1_Button1);
  ASSERT_THAT(dialogs.messages, ElementsAre());
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "AB");
}

// Help shows the document beside the program; one missing is reported and
// the window keeps what it showed.
TEST_F(Forms, HelpShowsTheDocumentBesideTheProgram) {
  Click(Form1->window, TForm1_Button3);
  EXPECT_TRUE(IsWindowVisible(Form2->window));
  EXPECT_EQ(GetForegroundWindow(), Form2->window);
  // Pressed again while help is open behind the main form: help comes back
  // to the front.
  SetForegroundWindow(Form1->window);
  Click(Form1->window, TForm1_Button3);
  EXPECT_EQ(GetForegroundWindow(), Form2->window);
  HWND box = GetDlgItem(Form2->window, TForm2_RichEdit1);
  EXPECT_GT(GetWindowTextLengthW(box), 1000);
  ASSERT_THAT(dialogs.errors, ElementsAre());
  TempDir dir;
  WriteFile(dir / "plain.txt", "一行目\n二行目\rthird\r\n");
  Form2->LoadHelp(dir / "plain.txt");
  std::wstring text(64, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(box, text.data(), 64)));
  EXPECT_EQ(Utf8(text), "一行目\r\n二行目\r\nthird\r\n");
  EXPECT_THROW(Form2->LoadHelp(dir / "missing.RTF"), std::runtime_error);
  Key(box, VK_ESCAPE);
  EXPECT_FALSE(IsWindowVisible(Form2->window));
}

// On its first show the help's lines wrap inside the box, none running on
// under its scroll bar.
TEST_F(Forms, HelpWrapsWithinTheBoxOnFirstShow) {
  Click(Form1->window, TForm1_Button3);
  ASSERT_THAT(dialogs.errors, ElementsAre());
  HWND box = GetDlgItem(Form2->window, TForm2_RichEdit1);
  RECT client;
  GetClientRect(box, &client);
  GETTEXTLENGTHEX length{GTL_NUMCHARS, 1200};
  auto count =
      static_cast<int>(SendMessageW(box, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
  ASSERT_GT(count, 1000);
  auto position = [box](int at) {
    POINTL point{};
    SendMessageW(box, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), at);
    return point;
  };
  LONG rightmost = 0;
  for (int at = 1; at < count; ++at) {
    // A character ends where the next one on its line starts.
    POINTL start = position(at - 1);
    POINTL end = position(at);
    if (start.y == end.y) rightmost = std::max(rightmost, end.x);
  }
  EXPECT_LE(rightmost, client.right);
}

// The help's title, "Queltaにラブレター ヘルプ", in a font that has its
// letters: the document names "ＭＳ Ｐゴシック", whose stand-in on a system
// without it drew boxes for "Quelta".
TEST_F(Forms, HelpDrawsItsLettersAndKana) {
  Click(Form1->window, TForm1_Button3);
  ASSERT_THAT(dialogs.errors, ElementsAre());
  HWND box = GetDlgItem(Form2->window, TForm2_RichEdit1);
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  SendMessageW(box, EM_SETSEL, 0, 6);
  SendMessageW(box, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  SendMessageW(box, EM_SETSEL, 0, 0);
  HDC screen = GetDC(nullptr);
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, format.bCharSet, 0, 0, 0,
                           0, format.szFaceName);
  HGDIOBJ old = SelectObject(screen, font);
  const std::wstring title = L"Queltaにラブレター ヘルプ";
  std::vector<WORD> glyphs(title.size());
  GetGlyphIndicesW(screen, title.c_str(), static_cast<int>(title.size()), glyphs.data(),
                   GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  for (size_t at = 0; at < title.size(); ++at) {
    if (title[at] != L' ') {
      EXPECT_NE(glyphs[at], 0xFFFF) << Utf8(format.szFaceName) << " at " << at;
    }
  }
}

// The program's version information, as Explorer shows it: its Japanese
// name, a copyright, and the same version in numbers and in text.
TEST(VersionInformation, NamesTheProgramAndAgrees) {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
  std::vector<char> block(GetFileVersionInfoSizeW(path.c_str(), nullptr));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
  auto text = [&](const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    std::wstring key = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length)) return std::string();
    return Utf8(static_cast<const wchar_t*>(value));
  };
  EXPECT_EQ(text(L"ProductName"), "Queltaにラブレター");
  EXPECT_EQ(text(L"FileDescription"), "Queltaにラブレター");
  EXPECT_THAT(text(L"LegalCopyright"), StartsWith("Copyright"));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                        std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                        std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                        std::to_string(LOWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(text(L"FileVersion"), numbers);
  EXPECT_EQ(text(L"ProductVersion"), numbers);
}

TEST(SelectedPaths, AsTheOpenDialogReturnsThem) {
  using namespace std::string_view_literals;
  EXPECT_THAT(SelectedPaths(L"C:\\mail\\a.wml\0\0"sv), ElementsAre(L"C:\\mail\\a.wml"));
  EXPECT_THAT(SelectedPaths(L"C:\\mail\0a.wml\0b.wml\0\0"sv),
              ElementsAre(L"C:\\mail\\a.wml", L"C:\\mail\\b.wml"));
  EXPECT_THAT(SelectedPaths(L"C:\\\0a.wml\0D:\\x\\b.wml\0\\\\host\\c.wml\0\0"sv),
              ElementsAre(L"C:\\a.wml", L"D:\\x\\b.wml", L"\\\\host\\c.wml"));
  EXPECT_THAT(SelectedPaths(L"\0\0"sv), ElementsAre());
}

}  // namespace

// The real open dialog, with every file of a large folder selected as Ctrl+A
// selects them: each comes back, twice what the first buffer holds. (Wine's
// dialog takes time growing with the square of the files selected at once:
// 5,000 take three minutes there, so the test takes fewer, longer names.)
namespace open_dialog {

HHOOK hook = nullptr;
HWND dialog = nullptr;
bool otherWindow = false;  // a box the dialog showed: closed, and a failure
int wanted = 0;
ULONGLONG until = 0;

// Once the dialog lists every file: select them all, then OK.
void CALLBACK SelectAll(HWND dialog, UINT, UINT_PTR timer, DWORD) {
  HWND view = FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
  HWND list = view != nullptr ? FindWindowExW(view, nullptr, WC_LISTVIEWW, nullptr) : nullptr;
  bool listed = list != nullptr && ListView_GetItemCount(list) >= wanted;
  if (!listed && GetTickCount64() < until) return;
  KillTimer(dialog, timer);
  if (listed) ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
  PostMessageW(dialog, WM_COMMAND, listed ? IDOK : IDCANCEL, 0);
}

LRESULT CALLBACK OnActivate(int code, WPARAM wParam, LPARAM lParam) {
  auto window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_ACTIVATE && dialog == nullptr) {
    dialog = window;
    SetTimer(window, 1, 20, SelectAll);
  } else if (code == HCBT_ACTIVATE && window != nullptr && window != dialog) {
    otherWindow = true;
    PostMessageW(window, WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace open_dialog

namespace placed_dialog {

RECT place{};

void CALLBACK Measure(HWND dialog, UINT, UINT_PTR timer, DWORD) {
  KillTimer(dialog, timer);
  GetWindowRect(dialog, &place);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

LRESULT CALLBACK OnActivate(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) SetTimer(reinterpret_cast<HWND>(wParam), 1, 20, Measure);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace placed_dialog

// Both dialogs open centred across the screen, a third of the way down.
TEST(FileDialogs, OpenCentredAThirdOfTheWayDown) {
  RECT area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  for (bool save : {false, true}) {
    placed_dialog::place = {};
    HHOOK hook =
        SetWindowsHookExW(WH_CBT, placed_dialog::OnActivate, nullptr, GetCurrentThreadId());
    FileDialog dialog(save, {{L"メールファイル", L"*.wml"}});
    CommonFileChooser chooser;
    EXPECT_FALSE(dialog.Execute(chooser, nullptr));
    UnhookWindowsHookEx(hook);
    const RECT& place = placed_dialog::place;
    ASSERT_GT(place.right, place.left) << save;
    EXPECT_NEAR((place.left + place.right) / 2, (area.left + area.right) / 2, 2) << save;
    EXPECT_NEAR(place.top - area.top, (area.bottom - area.top - (place.bottom - place.top)) / 3, 2)
        << save;
  }
}

TEST(OpenDialog, EverySelectedFileIsReturned) {
  TempDir dir;
  constexpr int kFiles = 800;
  const std::string stem = "a-mail-with-a-name-of-fifty-characters-";
  for (int i = 0; i < kFiles; ++i) {
    char number[16];
    snprintf(number, sizeof number, "%04d.wml", i);
    WriteFile(dir / (stem + number), "");
  }
  open_dialog::wanted = kFiles;
  open_dialog::until = GetTickCount64() + 60000;
  open_dialog::hook =
      SetWindowsHookExW(WH_CBT, open_dialog::OnActivate, nullptr, GetCurrentThreadId());
  FileDialog dialog(false, {{L"メールファイル", L"*.wml"}});
  CommonFileChooser chooser;
  dialog.Confirm({Wide(WindowsPath(dir / (stem + "0000.wml")))});
  bool confirmed = dialog.Execute(chooser, nullptr);
  UnhookWindowsHookEx(open_dialog::hook);
  EXPECT_FALSE(open_dialog::otherWindow);
  ASSERT_TRUE(confirmed);
  std::vector<std::string> files = dialog.Files();
  ASSERT_EQ(files.size(), static_cast<size_t>(kFiles));
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files.front(), WindowsPath(dir / (stem + "0000.wml")));
  EXPECT_EQ(files.back(), WindowsPath(dir / (stem + "0799.wml")));
}
