// SPDX-License-Identifier: MIT
#include "winui/controls.h"

#include <commctrl.h>
#include <richedit.h>

#include <tuple>

#include "conversion/platform/win32/wide_text.h"
#include "winui/resource.h"

// Prepares the window classes the forms need, moves control text between UTF-8 and UTF-16, and
// fits fonts, label sizes and icons to the system. Loading Msftedit.dll registers its rich-text
// class, without which a dialog holding such a box cannot be created. Font choice rests on one
// probe, which tests whether a family really has the glyphs; its result for the forms is shared by
// FormFont and the rich-text fallback. Labels are measured with the font they hold at that moment,
// so font and caption must be set before SizeToText.
void LoadFormControls() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  LoadLibraryW(L"Msftedit.dll");
}

std::string ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  // One more than the length, for the NUL that GetWindowTextW writes; the resize to the count
  // copied drops it again.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

void SetControlText(HWND dialog, int id, std::string_view text) {
  SetDlgItemTextW(dialog, id, Wide(text).c_str());
}

namespace {

// Whether a font family draws both Latin letters and kana: some fonts
// listed for Japanese are fallbacks without Latin letters.
bool DrawsJapaneseText(HDC screen, const wchar_t* face) {
  HFONT font =
      CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
  HGDIOBJ old = SelectObject(screen, font);
  WORD glyphs[2];
  // A glyph the font lacks comes back as 0xFFFF, so both characters must have a real index.
  bool drawn = GetGlyphIndicesW(screen, L"Aあ", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == 2 &&
               glyphs[0] != 0xFFFF && glyphs[1] != 0xFFFF;
  SelectObject(screen, old);
  DeleteObject(font);
  return drawn;
}

// The first font family the system has for Japanese text, or with the given
// name, that draws it; empty when there is none.
std::wstring JapaneseFont(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = SHIFTJIS_CHARSET;
  // An empty face makes the enumeration go through every family that has the charset.
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  struct Search {
    HDC screen;
    std::wstring found;
  } search{GetDC(nullptr), {}};
  EnumFontFamiliesExW(
      search.screen, &wanted,
      [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
        auto* search = reinterpret_cast<Search*>(data);
        // "@" names the same family turned for vertical writing.
        if (font->lfFaceName[0] == L'@' || !DrawsJapaneseText(search->screen, font->lfFaceName)) {
          // Nonzero goes on to the next family; the 0 below stops at the first that fits.
          return 1;
        }
        search->found = font->lfFaceName;
        return 0;
      },
      reinterpret_cast<LPARAM>(&search), 0);
  ReleaseDC(nullptr, search.screen);
  return search.found;
}

// "ＭＳ Ｐゴシック" is missing where Windows was installed without its
// Japanese supplemental fonts: then the Japanese interface fonts every
// Windows since Vista carries, else any font the system has for Japanese.
std::wstring FormFontFace() {
  // Searched once, at the first call, and kept for the life of the program.
  static const std::wstring face = [] {
    for (const wchar_t* name :
         {L"ＭＳ Ｐゴシック", L"MS PGothic", L"Meiryo UI", L"Yu Gothic UI", L"MS UI Gothic", L""}) {
      std::wstring found = JapaneseFont(name);
      if (!found.empty()) return found;
    }
    // With no match the name is still given to CreateFontW, which substitutes a font.
    return std::wstring(L"ＭＳ Ｐゴシック");
  }();
  return face;
}

}  // namespace

HFONT FormFont(HWND window, int pixels, bool bold) {
  // Negative asks for character height without internal leading: 12 pixels at 144 dots per inch
  // gives -18.
  int height = -MulDiv(pixels, static_cast<int>(GetDpiForWindow(window)), 96);
  return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH, FormFontFace().c_str());
}

HFONT UseFormFont(HWND form) {
  HFONT font = FormFont(form, 12, false);
  for (HWND child = GetWindow(form, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return font;
}

void UseFormFontWhereMissing(HWND richText) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  // The first character's font stands for the whole text; the empty selection afterwards leaves
  // nothing marked.
  SendMessageW(richText, EM_SETSEL, 0, 1);
  SendMessageW(richText, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  SendMessageW(richText, EM_SETSEL, 0, 0);
  if (!JapaneseFont(format.szFaceName).empty()) return;
  // Only the masked fields are applied, which is why sizes and weights survive SCF_ALL.
  format.dwMask = CFM_FACE | CFM_CHARSET;
  lstrcpynW(format.szFaceName, FormFontFace().c_str(), LF_FACESIZE);
  format.bCharSet = SHIFTJIS_CHARSET;
  SendMessageW(richText, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

SIZE TextSize(HWND control) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  HDC context = GetDC(control);
  // A fresh device context has the system font, which would give the wrong width.
  HGDIOBJ old =
      SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT bounds{};
  // Without word breaking, only line breaks in the caption start a new line, and the width is that
  // of the longest.
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_NOPREFIX);
  SelectObject(context, old);
  ReleaseDC(control, context);
  return {bounds.right, bounds.bottom};
}

void SizeToText(HWND label) {
  SIZE size = TextSize(label);
  SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The parent is erased and repainted, so nothing of a longer caption stays behind.
  InvalidateRect(GetParent(label), nullptr, TRUE);
}

void SetProgramIcon(HWND form) {
  for (auto [which, width, height] : {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON},
                                      std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
    // Loaded once for each size, so neither icon is scaled from the other.
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APPLICATION_ICON),
                             IMAGE_ICON, GetSystemMetrics(width), GetSystemMetrics(height), 0);
    SendMessageW(form, WM_SETICON, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(icon));
  }
}
