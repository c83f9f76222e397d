// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// A filter of a file dialog: its name and its patterns, ";" between them.
struct FileFilter {
  std::wstring name;
  std::wstring patterns;
};

// What a file dialog asks of the user.
struct FileQuestion {
  bool save = false;  // a save dialog takes one name; an open dialog several
  std::wstring fileName;
  std::vector<FileFilter> filters;
  int filterIndex = 1;  // the filter it starts with, from 1
};

// The user's confirmed answer: full paths in the dialog's order.
struct FileAnswer {
  std::vector<std::wstring> paths;
  int filterIndex = 1;
};

// Shows the real dialog; tests put a fake in its place.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  virtual std::optional<FileAnswer> Choose(HWND owner, const FileQuestion& question) = 0;
};

// The system's open and save dialogs.
class CommonFileChooser : public FileChooser {
 public:
  std::optional<FileAnswer> Choose(HWND owner, const FileQuestion& question) override;
};

// An open or save dialog with its list of chosen paths: emptied each time it
// is run, filled only when the user confirms. It remembers its file name and
// its last confirmed filter for the rest of the program run.
class FileDialog {
 public:
  FileDialog(bool save, std::vector<FileFilter> filters);

  bool Execute(FileChooser& chooser, HWND owner);
  // Takes paths as a confirmed choice (files dropped on the window).
  void Confirm(const std::vector<std::wstring>& paths);
  // The chosen paths as UTF-8, in the dialog's order.
  std::vector<std::string>& Files() { return files_; }
  const std::wstring& FileName() const { return question_.fileName; }
  int FilterIndex() const { return question_.filterIndex; }

 private:
  FileQuestion question_;
  std::vector<std::string> files_;
};
