// SPDX-License-Identifier: MIT
#include "ui/Unit2.h"

#include <QKeyEvent>
#include <QTextDocument>
#include <stdexcept>

#include "conversion/inputs/input_file.h"
#include "conversion/run/conversion_error.h"
#include "ui/form_font.h"
#include "ui/help_document.h"
#include "ui_Unit2.h"

TForm2* Form2 = nullptr;

// A window of its own even with the main window as parent, which keeps it
// above the main window and off the taskbar.
TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TForm2>()) {
  ui->setupUi(this);
  setFont(FormFont(12, false));
  move(281, 82);
  connect(ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

// The editor lets go of the document before it goes.
TForm2::~TForm2() { ui->RichEdit1->setDocument(nullptr); }

void TForm2::LoadHelp(const std::string& path) {
  FileBytes bytes;
  try {
    // Read like a mail: whole, and not while another program holds it.
    bytes = ReadMailFile(path);
  } catch (const ConversionError&) {
    throw std::runtime_error("ﾌｧｲﾙ " + path + " は開けません");
  }
  auto document = std::make_unique<QTextDocument>();
  document->setDefaultFont(ui->RichEdit1->font());
  if (!LoadHelpDocument(std::string_view(bytes.data.get(), bytes.size), *document)) {
    throw std::runtime_error("ｽﾄﾘｰﾑからの読み込みに失敗しました");
  }
  // The editor does not delete a document it is given when it gets the next
  // one: the earlier one goes here.
  ui->RichEdit1->setDocument(document.get());
  shown_ = std::move(document);
}

void TForm2::Button1Click() { close(); }

// Esc closes the window, as Close does.
void TForm2::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    ui->Button1->click();
    return;
  }
  QWidget::keyPressEvent(event);
}
