// SPDX-License-Identifier: MIT
#include "ui/file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTreeView>

namespace {

// The names typed in a file-name box: each in double quotes when there are
// several ("a.wml" "b.wml"), else the whole text.
QStringList TypedNames(const QString& text) {
  if (!text.contains(QLatin1Char('"'))) {
    return text.trimmed().isEmpty() ? QStringList() : QStringList{text.trimmed()};
  }
  QStringList names;
  for (qsizetype at = text.indexOf(QLatin1Char('"')); at >= 0;) {
    qsizetype end = text.indexOf(QLatin1Char('"'), at + 1);
    if (end < 0) end = text.size();
    QString name = text.mid(at + 1, end - at - 1);
    if (!name.isEmpty()) names.push_back(name);
    at = end < text.size() ? text.indexOf(QLatin1Char('"'), end + 1) : -1;
  }
  return names;
}

// A typed name that Qt's dialog takes as a pattern for its list.
bool IsWildcard(const QString& name) {
  return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Qt's open dialog drops typed names that name no file (and FIFOs) without
// a word; this one keeps every typed name, in the order typed, so that the
// run reports a missing mail instead of leaving it out. Files picked in the
// list are read from the list: the name box, which mirrors them, holds at
// most 32,767 characters.
class OpenDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  // The confirmed paths: the typed names, or the files picked in the list.
  QStringList Paths() const { return paths_; }

  void accept() override {
    if (acceptMode() != AcceptOpen) {
      QFileDialog::accept();
      paths_ = selectedFiles();
      return;
    }
    auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The dialog writes the picked names into the box; once the user edits
    // it, what was typed counts.
    if (box == nullptr || (!box->isModified() && !SelectedRows().isEmpty())) {
      AcceptPicked();
      return;
    }
    QStringList names = TypedNames(box->text());
    if (names.size() == 1 && IsWildcard(names[0]) && !QFileInfo(directory(), names[0]).exists()) {
      FilterList(QFileInfo(directory(), names[0]));
      return;
    }
    // A single folder name opens that folder, as the dialog always did.
    if (names.isEmpty() || (names.size() == 1 && QFileInfo(directory(), names[0]).isDir())) {
      QFileDialog::accept();
      paths_ = selectedFiles();
      return;
    }
    paths_.clear();
    for (const QString& name : names) paths_.push_back(QDir::cleanPath(directory().filePath(name)));
    QDialog::accept();
  }

 private:
  QModelIndexList SelectedRows() const {
    auto* list = findChild<QListView*>(QStringLiteral("listView"));
    if (list == nullptr || list->selectionModel() == nullptr) return {};
    return list->selectionModel()->selectedRows();
  }

  // The files selected in the list, in the list's order. Folders are left
  // out, as the name box leaves them out; a folder alone is opened.
  void AcceptPicked() {
    paths_.clear();
    for (const QModelIndex& row : SelectedRows()) {
      QString path = row.data(QFileSystemModel::FilePathRole).toString();
      if (!QFileInfo(path).isDir()) paths_.push_back(path);
    }
    if (paths_.isEmpty()) {
      QFileDialog::accept();
      paths_ = selectedFiles();
      return;
    }
    QDialog::accept();
  }

  // Shows only the files the pattern matches, until another filter is
  // chosen; a pattern typed after a folder's path, in that folder.
  void FilterList(const QFileInfo& typed) {
    if (typed.absoluteDir() != directory()) {
      if (!typed.absoluteDir().exists()) return;
      setDirectory(typed.absoluteDir());
    }
    if (auto* model = findChild<QFileSystemModel*>()) model->setNameFilters({typed.fileName()});
    if (auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      box->setText(typed.fileName());
    }
  }

  QStringList paths_;
};

}  // namespace

std::optional<FileAnswer> QtFileChooser::Choose(QWidget* parent, const FileQuestion& question) {
  OpenDialog dialog(parent);
  // Qt's own dialog, so that the typed names can be read.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setNameFilters(question.filters);
  dialog.selectNameFilter(question.selectedFilter);
  if (question.save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
  }
  if (!question.fileName.isEmpty()) dialog.selectFile(question.fileName);
  // Qt gives the detail view's size, type and date columns the width of
  // English texts ("128.88 GB", "mp3Folder"), which cuts the Japanese ones;
  // each takes its texts' width, the name keeping Qt's.
  if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    for (int column = 1; column < header->count(); ++column) {
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
  }
  // Centred across the screen, one third of the way down, as the program's
  // dialogs have always appeared.
  dialog.adjustSize();
  QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    QRect area = screen->availableGeometry();
    dialog.move(area.x() + (area.width() - dialog.width()) / 2,
                area.y() + (area.height() - dialog.height()) / 3);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.Paths().isEmpty()) return std::nullopt;
  return FileAnswer{dialog.Paths(), dialog.selectedNameFilter()};
}

FileDialog::FileDialog(bool save, QStringList filters) {
  question_.save = save;
  question_.selectedFilter = filters.value(0);
  question_.filters = std::move(filters);
}

bool FileDialog::Execute(FileChooser& chooser, QWidget* parent) {
  files_.clear();
  question_.fileName = fileName_;
  std::optional<FileAnswer> answer = chooser.Choose(parent, question_);
  if (!answer || answer->paths.isEmpty()) return false;
  if (question_.save) answer->paths = answer->paths.mid(0, 1);
  Confirm(answer->paths);
  question_.selectedFilter = answer->selectedFilter;
  return true;
}

void FileDialog::Confirm(const QStringList& paths) {
  files_.clear();
  for (const QString& path : paths) files_.push_back(QFile::encodeName(path).toStdString());
  if (!paths.isEmpty()) fileName_ = paths.front();
}
