// SPDX-License-Identifier: MIT
// Walks the pages of a running installer or uninstaller, as a user clicking
// Next would, and says every text a page shows only in part: a button whose
// caption is wider than the button, a label whose words need more lines
// than it has. Measured in the installer's own font, made here again from
// its name and size, since the font object of another process cannot be
// read: the same prefix gives the same font for the same name.
//
// Usage: installer_pages.exe TITLE PAGES
// TITLE is a part of the window's caption; PAGES the number of pages to
// check, pressing Next after each but the last; then the run is cancelled.
// Prints one line for each cut text; exits 0 when there were none, 1 when
// there were, 2 when the window did not come or the pages did not change.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The installer's language file names this font and size.
constexpr wchar_t kFontName[] = L"ＭＳ Ｐゴシック";
constexpr int kFontPoints = 9;
constexpr DWORD kWaitMs = 60000;

struct Search {
  const wchar_t* title;
  HWND found;
};

BOOL CALLBACK FindTitled(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t text[256];
  if (IsWindowVisible(window) && GetWindowTextW(window, text, 256) > 0 &&
      std::wcsstr(text, search->title) != nullptr) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Waits for the window rather than a time: Wine starts a program in its
// own time.
template <typename Condition>
bool WaitFor(Condition condition) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > kWaitMs) return false;
    Sleep(50);
  }
  return true;
}

std::wstring TextOf(HWND control) {
  wchar_t text[1024];
  int length = GetWindowTextW(control, text, 1024);
  return std::wstring(text, length);
}

std::wstring ClassOf(HWND control) {
  wchar_t name[64];
  int length = GetClassNameW(control, name, 64);
  return std::wstring(name, length);
}

// The C library's wide output knows no Japanese in the C locale.
std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back();
  return bytes;
}

// The page is the inner dialog the installer puts in its frame.
HWND PageOf(HWND frame) { return FindWindowExW(frame, nullptr, L"#32770", nullptr); }

class Checker {
 public:
  explicit Checker(HWND frame) : frame_(frame), dc_(GetDC(frame)) {
    int height = -MulDiv(kFontPoints, GetDeviceCaps(dc_, LOGPIXELSY), 72);
    font_ = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, 0, 0, 0,
                        0, kFontName);
    old_ = SelectObject(dc_, font_);
  }
  ~Checker() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
    ReleaseDC(frame_, dc_);
  }
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  // Checks the frame's own controls and the page's; returns the cut ones.
  int CheckPage(int page) {
    page_ = page;
    cut_ = 0;
    CheckChildren(frame_);
    if (HWND inner = PageOf(frame_)) CheckChildren(inner);
    return cut_;
  }

 private:
  void CheckChildren(HWND parent) {
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      if (IsWindowVisible(child)) Check(child);
    }
  }

  void Check(HWND control) {
    std::wstring text = TextOf(control);
    if (text.empty()) return;
    std::wstring kind = ClassOf(control);
    LONG style = GetWindowLongW(control, GWL_STYLE);
    RECT client;
    GetClientRect(control, &client);
    if (kind == L"Button" && (style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
      RECT need{0, 0, 0, 0};
      DrawTextW(dc_, text.c_str(), -1, &need, DT_CALCRECT | DT_SINGLELINE);
      // The frame, the focus rectangle and a little air on each side.
      int room = client.right - 2 * GetSystemMetrics(SM_CXEDGE) - 4;
      if (need.right > room) Report(control, text, need.right, room);
    } else if (kind == L"Static" && (style & SS_TYPEMASK) == SS_LEFT) {
      RECT need{0, 0, client.right, 0};
      DrawTextW(dc_, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK);
      if (need.bottom > client.bottom) Report(control, text, need.bottom, client.bottom);
    }
  }

  void Report(HWND control, const std::wstring& text, int need, int have) {
    ++cut_;
    std::printf("page %d, control %d: \"%s\" needs %d pixels, has %d\n", page_,
                GetDlgCtrlID(control), Utf8(text).c_str(), need, have);
  }

  HWND frame_;
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
  int page_ = 0;
  int cut_ = 0;
};

// Cancels the run, confirming the question a cancelled install asks.
void Cancel(HWND frame) {
  DWORD process = 0;
  GetWindowThreadProcessId(frame, &process);
  PostMessageW(frame, WM_COMMAND, IDCANCEL, 0);
  WaitFor([&] {
    if (!IsWindow(frame)) return true;
    HWND question = GetLastActivePopup(frame);
    if (question != frame && GetDlgItem(question, IDYES) != nullptr) {
      PostMessageW(question, WM_COMMAND, IDYES, 0);
    }
    return false;
  });
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: installer_pages TITLE PAGES\n");
    return 2;
  }
  Search search{argv[1], nullptr};
  if (!WaitFor([&] {
        EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr && PageOf(search.found) != nullptr;
      })) {
    std::fprintf(stderr, "no window titled %ls\n", argv[1]);
    return 2;
  }
  HWND frame = search.found;
  int pages = _wtoi(argv[2]);
  int cut = 0;
  Checker checker(frame);
  for (int page = 1; page <= pages; ++page) {
    cut += checker.CheckPage(page);
    if (page == pages) break;
    HWND before = PageOf(frame);
    PostMessageW(frame, WM_COMMAND, IDOK, 0);
    if (!WaitFor([&] {
          HWND now = PageOf(frame);
          return now != nullptr && now != before && IsWindowVisible(now);
        })) {
      std::fprintf(stderr, "page %d did not follow\n", page + 1);
      return 2;
    }
    // Answered once the installer has done with Next: the new page's
    // buttons say what they say there.
    SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, nullptr);
  }
  Cancel(frame);
  return cut == 0 ? 0 : 1;
}
