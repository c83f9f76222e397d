// SPDX-License-Identifier: MIT
#include "ui/Unit1.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QUrl>

#include "conversion/run/run_conversion.h"
#include "extract/confined_extractor.h"
#include "mime/decoding_record_maker.h"
#include "outlook/outlook_record_maker.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/form_font.h"
#include "ui/held_input.h"
#include "ui/help_file_path.h"
#include "ui_Unit1.h"

TForm1* Form1 = nullptr;

namespace {

// The run's messages in the message dialog, with the file and reason, if any,
// on the lines below.
class MessageDialogView : public MessageView {
 public:
  explicit MessageDialogView(Dialogs& dialogs) : dialogs_(dialogs) {}
  void ShowMessage(std::string_view text, std::string_view detail) override {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (!detail.empty()) {
      shown +=
          "\n\n" + QString::fromLocal8Bit(detail.data(), static_cast<qsizetype>(detail.size()));
    }
    dialogs_.ShowMessage(shown);
  }

 private:
  Dialogs& dialogs_;
};

std::string LocalBytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Files chosen with this filter are mboxes of many messages each.
const QString kMboxFilter = QStringLiteral("mbox ファイル（Thunderbird のフォルダなど） (*)");

// The charsets of the output combo, in its order.
constexpr const char* kOutputCharsets[] = {"CP932", "UTF-8"};

}  // namespace

TForm1::TForm1(FileChooser& chooser, Dialogs& dialogs, ProgramControl& program, QWidget* parent)
    : QWidget(parent),
      OpenDialog1(false, {QStringLiteral("メールファイル (*.wml)"),
                          QStringLiteral("テキストファイル (*.txt)"),
                          QStringLiteral("すべてのファイル (*)"),
                          QStringLiteral("ＨＴＭＬファイル (*.htm *.html)"), kMboxFilter,
                          QStringLiteral("Outlook のメッセージ (*.msg)")}),
      SaveDialog1(true,
                  {QStringLiteral("Queltaテキスト (*.ren)"), QStringLiteral("すべてのファイル (*)"),
                   QStringLiteral("テキストファイル (*.txt)")}),
      ui(std::make_unique<Ui::TForm1>()),
      chooser_(chooser),
      dialogs_(dialogs),
      program_(program) {
  ui->setupUi(this);
  // The version in the caption is the project's, so it has one source.
  setWindowTitle(QString::fromUtf8("Queltaにラブレター（Orvendo版） v" APP_VERSION));
  setFont(FormFont(12, false));
  for (QWidget* label : {ui->Label1, ui->Label2, ui->Label4, ui->Label5, ui->Label6}) {
    label->setFont(FormFont(16, true));
  }
  // The decoding group's title is a heading too; what it holds is not.
  ui->GroupBox2->setFont(FormFont(16, true));
  for (QWidget* inside : ui->GroupBox2->findChildren<QWidget*>()) inside->setFont(font());
  ui->Label3->setFont(FormFont(15, true));
  ui->Edit3->setFont(FormFont(13, false));
  move(325, 146);
  setAcceptDrops(true);
  Connect(ui->Button1, &TForm1::Button1Click);
  Connect(ui->Button2, &TForm1::Button2Click);
  Connect(ui->Button3, &TForm1::Button3Click);
  Connect(ui->Button4, &TForm1::Button4Click);
  Connect(ui->Button5, &TForm1::Button5Click);
  FormCreate();
}

TForm1::~TForm1() { FormDestroy(); }

// An exception that escapes a handler is reported and the program goes on.
void TForm1::Connect(QPushButton* button, void (TForm1::*handler)()) {
  connect(button, &QPushButton::clicked, this,
          [this, handler] { RunGuarded(dialogs_, [this, handler] { (this->*handler)(); }); });
}

void TForm1::FormCreate() { OutputLines = std::make_unique<LineList>(); }

void TForm1::FormDestroy() { OutputLines.reset(); }

void TForm1::Button1Click() {
  ConversionOptions options;
  options.includeFrom = ui->CheckBox2->isChecked();
  options.includeTo = ui->CheckBox3->isChecked();
  options.includeDate = ui->CheckBox4->isChecked();
  options.includeReplyTo = ui->CheckBox5->isChecked();
  options.includeCc = ui->CheckBox6->isChecked();
  options.widthText = LocalBytes(ui->Edit3->text());
  options.recordFileName = ui->RadioButton1->isChecked();
  // The same record makers as mail2ren's, with or without --decode and
  // --attachment-text, Outlook's .msg files read as the mails they are.
  std::unique_ptr<RecordMaker> maker;
  if (ui->CheckBox7->isChecked()) {
    AttachmentTextOptions attachments;
    attachments.enabled = ui->CheckBox8->isChecked();
    if (attachments.enabled) attachments.helper = ExtractorPath();
    maker =
        DecodingRecordMaker(options, kOutputCharsets[ui->ComboBox1->currentIndex()], attachments);
  } else {
    maker = std::make_unique<DirectRecordMaker>(options);
  }
  maker = std::make_unique<OutlookRecordMaker>(std::move(maker));
  MessageDialogView messages(dialogs_);
  running_ = true;
  auto ran = qScopeGuard([this] { running_ = false; });
  RunHoldingInput([&] {
    RunConversion({OpenDialog1.Files(), SaveDialog1.Files(), inputs_, *maker, *OutputLines, *Form3,
                   messages, program_});
  });
}

void TForm1::Button2Click() { close(); }

void TForm1::Button3Click() {
  Form2->show();
  Form2->raise();
  Form2->activateWindow();
  std::string program = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
  Form2->LoadHelp(FindHelpFile(program));
}

void TForm1::Button4Click() {
  if (SaveDialog1.Execute(chooser_, this)) ui->Edit2->setText(SaveDialog1.FileName());
}

void TForm1::Button5Click() {
  if (!OpenDialog1.Execute(chooser_, this)) return;
  inputs_ = InputOptions{};
  inputs_.mbox = OpenDialog1.SelectedFilter() == kMboxFilter;
  ui->Edit1->setText(OpenDialog1.FileName());
}

// Closing the main window ends the program, also while other windows are
// open. The close box clicked during a run is dropped, as Esc and Cancel are:
// the run ends with its completion, the program goes on.
void TForm1::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
  program_.EndProgram(0);
}

// Esc presses Cancel; Enter presses the push button that has the focus, else OK.
void TForm1::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      ui->Button2->click();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
        button->click();
      } else {
        ui->Button1->click();
      }
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

// Cut in height, the form scrolls up and down; where the screen has room the
// window widens by the scroll bar, so that the form need not scroll sideways.
void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  QSize design = ui->FormContents->minimumSize();
  int bar = ui->FormScroll->verticalScrollBar()->sizeHint().width();
  int wanted = design.width() + (height() < design.height() ? bar : 0);
  int room = screen()->availableGeometry().width() - (frameGeometry().width() - width());
  if (width() < wanted && wanted <= room) resize(wanted, height());
}

namespace {

// The local files of a drop, in the order the desktop gives them; empty when
// anything else is dropped.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    paths.push_back(url.toLocalFile());
  }
  return paths;
}

// The mails stay where they are: a drop is taken as a copy, or as a link
// where the source offers only that, never as a move, which a file manager
// would complete by deleting what was dropped.
bool TakeAsCopy(QDropEvent* event) {
  if (DroppedFiles(event->mimeData()).isEmpty()) return false;
  Qt::DropActions offered = event->possibleActions();
  if (offered & Qt::CopyAction) {
    event->setDropAction(Qt::CopyAction);
  } else if (offered & Qt::LinkAction) {
    event->setDropAction(Qt::LinkAction);
  } else {
    return false;
  }
  event->accept();
  return true;
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) { TakeAsCopy(event); }

// Files and folders dropped on the window are a confirmed choice in the open
// dialog: files are mails, folders are walked as mail2ren -r walks them, an
// mbox met there known by its first line.
void TForm1::dropEvent(QDropEvent* event) {
  if (!TakeAsCopy(event)) return;
  QStringList paths = DroppedFiles(event->mimeData());
  inputs_ = InputOptions{};
  inputs_.recursive = true;
  inputs_.mboxByFirstLine = true;
  OpenDialog1.Confirm(paths);
  ui->Edit1->setText(OpenDialog1.FileName());
}
