// SPDX-License-Identifier: MIT
#include "winui/Unit1.h"

#include <shellapi.h>

#include "conversion/platform/win32/wide_text.h"
#include "conversion/run/run_conversion.h"
#include "mime/decoding_record_maker.h"
#include "outlook/outlook_record_maker.h"
#include "winui/Unit2.h"
#include "winui/Unit3.h"
#include "winui/controls.h"
#include "winui/form_window.h"
#include "winui/held_input.h"
#include "winui/resource.h"
#include "winui/work_area_fit.h"

TForm1* Form1 = nullptr;

namespace {

// The charsets of the output combo, in its order.
constexpr const char* kOutputCharsets[] = {"CP932", "UTF-8"};

// The run's messages in the message dialog, with the file and reason, if any,
// on the lines below.
class MessageDialogView : public MessageView {
 public:
  explicit MessageDialogView(Dialogs& dialogs) : dialogs_(dialogs) {}
  void ShowMessage(std::string_view text, std::string_view detail) override {
    std::string shown(text);
    if (!detail.empty()) shown += "\n\n" + std::string(detail);
    dialogs_.ShowMessage(shown);
  }

 private:
  Dialogs& dialogs_;
};

// Files chosen with this filter are mboxes of many messages each.
constexpr int kMboxFilter = 5;

// The patterns of the HTML filter are two, so a semicolon parts them: with
// a space the dialog would look for names ending in " *.html" and list none.
std::vector<FileFilter> OpenFilters() {
  return {{L"メールファイル", L"*.wml"},
          {L"テキストファイル", L"*.txt"},
          {L"すべてのファイル", L"*.*"},
          {L"ＨＴＭＬファイル", L"*.htm;*.html"},
          {L"mbox ファイル（Thunderbird のフォルダなど）", L"*.*"},
          {L"Outlook のメッセージ", L"*.msg"}};
}

std::vector<FileFilter> SaveFilters() {
  return {{L"Queltaテキスト", L"*.ren"},
          {L"すべてのファイル", L"*.*"},
          {L"テキストファイル", L"*.txt"}};
}

bool Checked(HWND window, int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED; }

// The program's own path with its last three characters made "RTF".
std::string HelpFilePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return Utf8(path.substr(0, path.size() >= 3 ? path.size() - 3 : 0)) + "RTF";
}

}  // namespace

TForm1::TForm1(FileChooser& chooser, Dialogs& dialogs, ProgramControl& program)
    : OpenDialog1(false, OpenFilters()),
      SaveDialog1(true, SaveFilters()),
      chooser_(chooser),
      dialogs_(dialogs),
      program_(program) {
  CreateForm(IDD_TFORM1, nullptr, this);
  // The version in the caption is the project's, so it has one source.
  SetWindowTextW(window, Wide("Queltaにラブレター（Orvendo版） v" APP_VERSION).c_str());
  SetFonts();
  SetProgramIcon(window);
  // Edit boxes take their first text from here: a template has no text for them.
  SetControlText(window, TForm1_Edit1, "右のボタンで指定してください");
  SetControlText(window, TForm1_Edit2, "右のボタンで指定してください");
  SetControlText(window, TForm1_Edit3, "76");
  CheckDlgButton(window, TForm1_CheckBox1, BST_INDETERMINATE);
  CheckDlgButton(window, TForm1_CheckBox2, BST_CHECKED);
  CheckDlgButton(window, TForm1_CheckBox4, BST_CHECKED);
  CheckDlgButton(window, TForm1_RadioButton1, BST_CHECKED);
  for (const wchar_t* charset : {L"Shift_JIS (CP932)", L"UTF-8"}) {
    SendDlgItemMessageW(window, TForm1_ComboBox1, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(charset));
  }
  SendDlgItemMessageW(window, TForm1_ComboBox1, CB_SETCURSEL, 0, 0);
  SetWindowPos(window, nullptr, 325, 146, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  scroll_.Attach(window, IDD_TFORM1);
  FitInWorkArea(window);
  DragAcceptFiles(window, TRUE);
  FormCreate();
}

TForm1::~TForm1() {
  FormDestroy();
  DestroyWindow(window);
  for (HFONT font : fonts_) DeleteObject(font);
}

void TForm1::SetFonts() {
  fonts_.push_back(UseFormFont(window));
  auto use = [this](std::initializer_list<int> ids, int pixels, bool bold) {
    HFONT font = FormFont(window, pixels, bold);
    fonts_.push_back(font);
    for (int id : ids)
      SendDlgItemMessageW(window, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  };
  use({TForm1_Label1, TForm1_Label2, TForm1_Label4, TForm1_Label5, TForm1_Label6, TForm1_GroupBox2},
      16, true);
  use({TForm1_Label3}, 15, true);
  use({TForm1_Edit3}, 13, false);
  // Label8 wraps within its box; the others are one line each.
  for (int id : {TForm1_Label1, TForm1_Label2, TForm1_Label3, TForm1_Label4, TForm1_Label5,
                 TForm1_Label6, TForm1_Label7}) {
    SizeToText(GetDlgItem(window, id));
  }
}

void TForm1::FormCreate() { OutputLines = std::make_unique<LineList>(); }

void TForm1::FormDestroy() { OutputLines.reset(); }

void TForm1::Button1Click() {
  ConversionOptions options;
  options.includeFrom = Checked(window, TForm1_CheckBox2);
  options.includeTo = Checked(window, TForm1_CheckBox3);
  options.includeDate = Checked(window, TForm1_CheckBox4);
  options.includeReplyTo = Checked(window, TForm1_CheckBox5);
  options.includeCc = Checked(window, TForm1_CheckBox6);
  options.widthText = ControlText(window, TForm1_Edit3);
  options.recordFileName = Checked(window, TForm1_RadioButton1);
  // The same record makers as mail2ren.exe's, with or without --decode,
  // Outlook's .msg files read as the mails they are.
  std::unique_ptr<RecordMaker> maker;
  if (Checked(window, TForm1_CheckBox7)) {
    auto charset = SendDlgItemMessageW(window, TForm1_ComboBox1, CB_GETCURSEL, 0, 0);
    maker = DecodingRecordMaker(options, kOutputCharsets[charset == 1 ? 1 : 0], {});
  } else {
    maker = std::make_unique<DirectRecordMaker>(options);
  }
  maker = std::make_unique<OutlookRecordMaker>(std::move(maker));
  MessageDialogView messages(dialogs_);
  // The run takes no input: what the user gives meanwhile is dropped after it.
  struct DropAfter {
    ~DropAfter() { DropQueuedInput(); }
  } dropAfter;
  RunConversion({OpenDialog1.Files(), SaveDialog1.Files(), inputs_, *maker, *OutputLines, *Form3,
                 messages, program_});
}

// The output's charset is chosen only for decoded records.
void TForm1::CheckBox7Click() {
  bool decode = Checked(window, TForm1_CheckBox7);
  EnableWindow(GetDlgItem(window, TForm1_Label7), decode);
  EnableWindow(GetDlgItem(window, TForm1_ComboBox1), decode);
}

void TForm1::Button2Click() { program_.EndProgram(0); }

void TForm1::Button3Click() {
  ShowWindow(Form2->window, SW_SHOW);
  SetForegroundWindow(Form2->window);
  Form2->LoadHelp(HelpFilePath());
}

void TForm1::Button4Click() {
  if (SaveDialog1.Execute(chooser_, window))
    SetControlText(window, TForm1_Edit2, Utf8(SaveDialog1.FileName()));
}

void TForm1::Button5Click() {
  if (!OpenDialog1.Execute(chooser_, window)) return;
  inputs_ = InputOptions{};
  inputs_.mbox = OpenDialog1.FilterIndex() == kMboxFilter;
  SetControlText(window, TForm1_Edit1, Utf8(OpenDialog1.FileName()));
}

// Files and folders dropped are a confirmed choice in the open dialog:
// folders are walked as mail2ren -r walks them, an mbox met there known by
// its first line. A drop of files is a copy: nothing dropped is moved.
void TForm1::DropFiles(HDROP drop) {
  std::vector<std::wstring> paths;
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(std::move(path));
  }
  DragFinish(drop);
  inputs_ = InputOptions{};
  inputs_.recursive = true;
  inputs_.mboxByFirstLine = true;
  OpenDialog1.Confirm(paths);
  SetControlText(window, TForm1_Edit1, Utf8(OpenDialog1.FileName()));
}

void TForm1::ShowFocus() { scroll_.ShowControl(GetFocus()); }

// An exception that escapes a handler is reported and the program goes on.
void TForm1::Guarded(void (TForm1::*handler)()) {
  RunGuarded(dialogs_, [this, handler] { (this->*handler)(); });
}

INT_PTR TForm1::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  if (scroll_.Message(message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case TForm1_Button1:
          Guarded(&TForm1::Button1Click);
          return TRUE;
        case TForm1_Button2:
          Guarded(&TForm1::Button2Click);
          return TRUE;
        case TForm1_Button3:
          Guarded(&TForm1::Button3Click);
          return TRUE;
        case TForm1_Button4:
          Guarded(&TForm1::Button4Click);
          return TRUE;
        case TForm1_Button5:
          Guarded(&TForm1::Button5Click);
          return TRUE;
        case TForm1_CheckBox7:
          Guarded(&TForm1::CheckBox7Click);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DROPFILES:
      DropFiles(reinterpret_cast<HDROP>(wParam));
      return TRUE;
    case WM_CLOSE:
      // The close box ends the program, as Cancel does.
      Guarded(&TForm1::Button2Click);
      return TRUE;
    default:
      return FALSE;
  }
}
