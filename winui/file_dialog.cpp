// SPDX-License-Identifier: MIT
#include "winui/file_dialog.h"

#include <commdlg.h>

#include <algorithm>

#include "conversion/platform/win32/wide_text.h"
#include "winui/selected_paths.h"

namespace {

// The dialog's buffer starts at what a few hundred names need and grows
// with the selection, so that every selected file is returned.
constexpr DWORD kFirstBufferChars = 32 * 1024;

struct OpenState {
  std::wstring buffer;
};

// Centred across the screen and a third of the way down, as the program's
// dialogs always opened, not where the system last left one.
void PlaceDialog(HWND dialog) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& area = monitor.rcWork;
  RECT place;
  GetWindowRect(dialog, &place);
  int width = place.right - place.left;
  int height = place.bottom - place.top;
  SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + std::max(0L, area.bottom - area.top - height) / 3, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Places the dialog, and grows the open dialog's buffer as the selection
// grows: the dialog writes the names into whatever buffer its structure
// names when it closes.
UINT_PTR CALLBACK DialogHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hook, DWLP_USER, lParam);
    return 0;
  }
  if (message != WM_NOTIFY) return 0;
  auto* notice = reinterpret_cast<OFNOTIFYW*>(lParam);
  if (notice->hdr.code == CDN_INITDONE) PlaceDialog(GetParent(hook));
  if (notice->hdr.code != CDN_SELCHANGE && notice->hdr.code != CDN_FILEOK) return 0;
  auto* dialog = reinterpret_cast<OPENFILENAMEW*>(GetWindowLongPtrW(hook, DWLP_USER));
  if ((dialog->Flags & OFN_ALLOWMULTISELECT) == 0) return 0;
  auto* state = reinterpret_cast<OpenState*>(dialog->lCustData);
  HWND parent = GetParent(hook);
  auto names = SendMessageW(parent, CDM_GETSPEC, 0, 0);
  auto folder = SendMessageW(parent, CDM_GETFOLDERPATH, 0, 0);
  size_t needed = static_cast<size_t>(names + folder) + 16;
  if (names > 0 && folder > 0 && needed > state->buffer.size()) {
    state->buffer.resize(needed * 2, L'\0');
    dialog->lpstrFile = state->buffer.data();
    dialog->nMaxFile = static_cast<DWORD>(state->buffer.size());
  }
  return 0;
}

std::wstring FilterText(const std::vector<FileFilter>& filters) {
  std::wstring text;
  for (const FileFilter& filter : filters) {
    text += filter.name + L'\0' + filter.patterns + L'\0';
  }
  return text + L'\0';
}

}  // namespace

std::optional<FileAnswer> CommonFileChooser::Choose(HWND owner, const FileQuestion& question) {
  OpenState state;
  // The starting name, cut to leave room for its NUL.
  size_t size = question.save ? MAX_PATH : kFirstBufferChars;
  state.buffer = question.fileName.substr(0, size - 1);
  state.buffer.resize(size, L'\0');
  std::wstring filters = FilterText(question.filters);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(question.filterIndex);
  dialog.lpstrFile = state.buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(state.buffer.size());
  // Neither the file nor its folder need exist; no extension is added and
  // replacing a file is not asked about.
  dialog.Flags =
      OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING | OFN_ENABLEHOOK;
  dialog.lpfnHook = DialogHook;
  dialog.lCustData = reinterpret_cast<LPARAM>(&state);
  BOOL confirmed;
  if (question.save) {
    confirmed = GetSaveFileNameW(&dialog);
  } else {
    dialog.Flags |= OFN_ALLOWMULTISELECT;
    confirmed = GetOpenFileNameW(&dialog);
  }
  if (!confirmed) return std::nullopt;
  FileAnswer answer;
  answer.filterIndex = static_cast<int>(dialog.nFilterIndex);
  std::wstring_view returned(dialog.lpstrFile, dialog.nMaxFile);
  if (question.save) {
    answer.paths.emplace_back(returned.substr(0, returned.find(L'\0')));
  } else {
    answer.paths = SelectedPaths(returned);
  }
  return answer;
}

FileDialog::FileDialog(bool save, std::vector<FileFilter> filters) {
  question_.save = save;
  question_.filters = std::move(filters);
}

bool FileDialog::Execute(FileChooser& chooser, HWND owner) {
  files_.clear();
  std::optional<FileAnswer> answer = chooser.Choose(owner, question_);
  if (!answer || answer->paths.empty()) return false;
  question_.filterIndex = answer->filterIndex;
  Confirm(answer->paths);
  return true;
}

void FileDialog::Confirm(const std::vector<std::wstring>& paths) {
  files_.clear();
  for (const std::wstring& path : paths) files_.push_back(Utf8(path));
  question_.fileName = paths.empty() ? std::wstring() : paths.front();
}
