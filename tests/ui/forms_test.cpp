// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>

#include "cli/translation.h"
#include "conversion/platform/file_system.h"
#include "conversion/run/conversion_error.h"
#include "extract/confined_extractor.h"
#include "tests/run_process.h"
#include "tests/test_files.h"
#include "tests/ui/document_mail.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/form_font.h"
#include "ui/qt_translation.h"
#include "ui/screen_fit.h"

namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;
using ::testing::SizeIs;

const QString kHint = QString::fromUtf8("右のボタンで指定してください");
const QString kChoose = QString::fromUtf8(
    "ファイルを指定してください。\nまたは処理するファイルが多すぎますので、\n分割して指定してくださ"
    "い。");
const QString kCompleted = QString::fromUtf8(
    "お待たせしました。\n処理は終了しました。\nあとはQueltaさんに\n登録してもらってください。");

// Answers the file dialogs from a queue; an empty answer is a cancel.
class FakeChooser : public FileChooser {
 public:
  std::optional<FileAnswer> Choose(QWidget*, const FileQuestion& question) override {
    questions.push_back(question);
    if (answers.empty()) return std::nullopt;
    std::optional<FileAnswer> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<FileAnswer>> answers;
  std::vector<FileQuestion> questions;
};

class FakeDialogs : public Dialogs {
 public:
  void ShowMessage(const QString& text) override { messages.push_back(text); }
  void ShowError(const QString& text) override { errors.push_back(text); }
  std::vector<QString> messages;
  std::vector<QString> errors;
};

class FakeProgram : public ProgramControl {
 public:
  void EndProgram(int status) override { ends.push_back(status); }
  std::vector<int> ends;
};

template <class T>
T* Control(QWidget* window, const char* name) {
  T* control = window->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// The three windows as start-up makes them, with fakes for dialogs and exit.
class FormsTest : public ::testing::Test {
 protected:
  FormsTest() {
    Form1 = new TForm1(chooser, dialogs, program);
    Form2 = new TForm2;
    Form3 = new TForm3;
    QObject::connect(Control<QProgressBar>(Form3, "ProgressBar1"), &QProgressBar::valueChanged,
                     [this](int value) { bar.push_back(value); });
    for (char name : std::string("ABCD")) {
      WriteFile(dir / std::string(1, name), "Subject: " + std::string(1, name) + "\n");
    }
  }
  ~FormsTest() override {
    delete Form3;
    delete Form2;
    delete Form1;
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
  }

  QPushButton* Button(QWidget* window, const char* name) {
    return Control<QPushButton>(window, name);
  }
  void Choose(const char* button, const std::vector<std::string>& paths,
              const QString& filter = {}) {
    FileAnswer answer{{}, filter};
    for (const std::string& path : paths) answer.paths.push_back(QString::fromStdString(path));
    chooser.answers.push_back(answer);
    Button(Form1, button)->click();
  }
  void ChooseMails(const std::string& names) {
    std::vector<std::string> paths;
    for (char name : names) paths.push_back(dir / std::string(1, name));
    Choose("Button5", paths);
  }
  void Drop(const std::vector<std::string>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
      urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    // Straight to the window: outside a real drag Qt does not route drops.
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(Form1)->event(&event);
  }
  void Cancel(const char* button) {
    chooser.answers.push_back(std::nullopt);
    Button(Form1, button)->click();
  }

  TempDir dir;
  FakeChooser chooser;
  FakeDialogs dialogs;
  FakeProgram program;
  std::vector<int> bar;
};

TEST_F(FormsTest, StartUpState) {
  EXPECT_EQ(Form1->windowTitle(), QString::fromUtf8("Queltaにラブレター（Orvendo版） v1.05"));
  EXPECT_EQ(Form2->windowTitle(), QString::fromUtf8("ヘルプ"));
  EXPECT_EQ(Form3->windowTitle(), QString::fromUtf8("状況"));
  auto* subject = Control<QCheckBox>(Form1, "CheckBox1");
  EXPECT_FALSE(subject->isEnabled());
  EXPECT_EQ(subject->checkState(), Qt::PartiallyChecked);
  const std::pair<const char*, bool> boxes[] = {{"CheckBox2", true},
                                                {"CheckBox3", false},
                                                {"CheckBox4", true},
                                                {"CheckBox5", false},
                                                {"CheckBox6", false}};
  for (auto [name, checked] : boxes)
    EXPECT_EQ(Control<QCheckBox>(Form1, name)->isChecked(), checked);
  EXPECT_TRUE(Control<QRadioButton>(Form1, "RadioButton1")->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(Form1, "RadioButton2")->isChecked());
  EXPECT_EQ(Control<QLineEdit>(Form1, "Edit3")->text(), "76");
  for (const char* name : {"Edit1", "Edit2"}) {
    EXPECT_EQ(Control<QLineEdit>(Form1, name)->text(), kHint);
    EXPECT_TRUE(Control<QLineEdit>(Form1, name)->isReadOnly());
  }
  EXPECT_FALSE(Button(Form3, "Button1")->isEnabled());
  EXPECT_EQ(Control<QLabel>(Form3, "Label1")->text(),
            QString::fromUtf8("Queltaさんへのラブレターを書いています。"));
  EXPECT_TRUE(Control<QTextEdit>(Form2, "RichEdit1")->isReadOnly());
  EXPECT_NE(Form1->OutputLines, nullptr);
}

TEST_F(FormsTest, TabOrderFollowsTheForm) {
  std::vector<std::string> order;
  QWidget* start = Control<QWidget>(Form1, "CheckBox2");
  QWidget* widget = start;
  do {
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget != Form1) {
      order.push_back(widget->objectName().toStdString());
    }
    widget = widget->nextInFocusChain();
  } while (widget != start && order.size() < 40);
  EXPECT_THAT(order, ElementsAre("CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6",
                                 "Button1", "Button2", "Button3", "Edit1", "Edit2", "Button4",
                                 "Button5", "Edit3", "RadioButton1", "RadioButton2", "CheckBox7"))
      << "the charset combo and the attachment box are off until decoding is";
  Control<QCheckBox>(Form1, "CheckBox7")->setChecked(true);
  std::vector<std::string> decoding;
  for (widget = Control<QWidget>(Form1, "CheckBox7"); decoding.size() < 3;
       widget = widget->nextInFocusChain()) {
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()) {
      decoding.push_back(widget->objectName().toStdString());
    }
  }
  EXPECT_THAT(decoding, ElementsAre("CheckBox7", "ComboBox1", "CheckBox8"));
}

TEST_F(FormsTest, RunConvertsChosenMailsAndCompletesProgress) {
  ChooseMails("ABC");
  Choose("Button4", {dir / "out.ren"});
  EXPECT_EQ(Control<QLineEdit>(Form1, "Edit1")->text(), QString::fromStdString(dir / "A"));
  EXPECT_EQ(Control<QLineEdit>(Form1, "Edit2")->text(), QString::fromStdString(dir / "out.ren"));
  Button(Form1, "Button1")->click();
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "CBA");
  EXPECT_THAT(bar, ElementsAre(33, 66, 100)) << "0 is where the bar starts";
  EXPECT_TRUE(Form3->isVisible());
  EXPECT_EQ(Control<QLabel>(Form3, "Label1")->text(), kCompleted);
  EXPECT_TRUE(Button(Form3, "Button1")->isEnabled());
  EXPECT_THAT(dialogs.messages, IsEmpty());

  // While the second run works, the window says so, as in the first, and
  // cannot be closed: the first run's completion would invite an import of
  // the old output.
  std::vector<std::pair<QString, bool>> during;
  QObject::connect(Control<QProgressBar>(Form3, "ProgressBar1"), &QProgressBar::valueChanged,
                   [&](int value) {
                     if (value == 100) return;
                     during.emplace_back(Control<QLabel>(Form3, "Label1")->text(),
                                         Button(Form3, "Button1")->isEnabled());
                   });
  Button(Form1, "Button1")->click();
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "ABC") << "the second run exchanges back";
  EXPECT_THAT(bar, ElementsAre(33, 66, 100, 0, 33, 66, 100));
  EXPECT_THAT(during, SizeIs(3));
  EXPECT_THAT(during,
              Each(Pair(QString::fromUtf8("Queltaさんへのラブレターを書いています。"), false)));
  EXPECT_EQ(Control<QLabel>(Form3, "Label1")->text(), kCompleted);
  EXPECT_TRUE(Button(Form3, "Button1")->isEnabled());

  Button(Form3, "Button1")->click();
  EXPECT_FALSE(Form3->isVisible());
  EXPECT_TRUE(Form1->isVisible());
}

// Each of the seven option controls, changed alone, changes its own line of
// the record of a mail that holds every field.
TEST_F(FormsTest, OptionsAreReadFromTheControls) {
  WriteFile(dir / "m", "Subject: s\nFrom: f\nTo: t\nDate: d\nReply-To: r\nCC: c\n");
  Choose("Button5", {dir / "m"});
  Choose("Button4", {dir / "out.ren"});
  const std::string body = "Subject: s\r\nFrom: f\r\nTo: t\r\nDate: d\r\nReply-To: r\r\nCC: c\r\n";
  struct Case {
    const char* control;
    std::string head;  // the record's lines before the body
  };
  const Case cases[] = {
      {"", "#KSubject: s|#KFrom: f|#KDate: d|#T s|#W76|#Fm"},
      {"CheckBox2", "#KSubject: s|#KDate: d|#T s|#W76|#Fm"},
      {"CheckBox3", "#KSubject: s|#KFrom: f|#KTo: t|#KDate: d|#T s|#W76|#Fm"},
      {"CheckBox4", "#KSubject: s|#KFrom: f|#T s|#W76|#Fm"},
      {"CheckBox5", "#KSubject: s|#KFrom: f|#KDate: d|#KReply-To: r|#T s|#W76|#Fm"},
      {"CheckBox6", "#KSubject: s|#KFrom: f|#KDate: d|#KCC: c|#T s|#W76|#Fm"},
      {"Edit3", "#KSubject: s|#KFrom: f|#KDate: d|#T s|#W 80x|#Fm"},
      {"RadioButton2", "#KSubject: s|#KFrom: f|#KDate: d|#T s|#W76"},
  };
  for (const Case& c : cases) {
    std::string control = c.control;
    if (control.starts_with("CheckBox")) Control<QCheckBox>(Form1, c.control)->toggle();
    if (control == "Edit3") Control<QLineEdit>(Form1, "Edit3")->setText(" 80x");
    if (control == "RadioButton2") Control<QRadioButton>(Form1, "RadioButton2")->setChecked(true);
    Button(Form1, "Button1")->click();
    std::string head = "#S|" + c.head + "|";
    std::replace(head.begin(), head.end(), '|', '\n');
    std::string expected;
    for (char ch : head) expected += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(ReadFile(dir / "out.ren"), expected + body + "#E\r\n\r\n") << control;
    if (control.starts_with("CheckBox")) Control<QCheckBox>(Form1, c.control)->toggle();
    if (control == "Edit3") Control<QLineEdit>(Form1, "Edit3")->setText("76");
    if (control == "RadioButton2") Control<QRadioButton>(Form1, "RadioButton1")->setChecked(true);
  }
}

TEST_F(FormsTest, IncompleteSelectionShowsMessage) {
  Button(Form1, "Button1")->click();
  ChooseMails("AB");
  Button(Form1, "Button1")->click();
  Choose("Button4", {dir / "out.ren"});
  Cancel("Button4");
  Button(Form1, "Button1")->click();
  EXPECT_EQ(Control<QLineEdit>(Form1, "Edit2")->text(), QString::fromStdString(dir / "out.ren"))
      << "a cancelled dialog leaves the box as it was";
  Choose("Button4", {dir / "out.ren"});
  Cancel("Button5");
  Button(Form1, "Button1")->click();
  EXPECT_THAT(dialogs.messages, ElementsAre(kChoose, kChoose, kChoose, kChoose));
  EXPECT_THAT(dir.Names(), ElementsAre("A", "B", "C", "D"));
  EXPECT_FALSE(Form3->isVisible());
}

TEST_F(FormsTest, DialogsRememberNameAndFilter) {
  QString textFilter = QString::fromUtf8("テキストファイル (*.txt)");
  Choose("Button5", {dir / "B", dir / "A"}, textFilter);
  Cancel("Button5");
  Choose("Button4", {dir / "out.ren"});
  ASSERT_EQ(chooser.questions.size(), 3u);
  const FileQuestion& first = chooser.questions[0];
  EXPECT_FALSE(first.save);
  EXPECT_EQ(first.selectedFilter, QString::fromUtf8("メールファイル (*.wml)"));
  EXPECT_EQ(first.filters[3], QString::fromUtf8("ＨＴＭＬファイル (*.htm *.html)"));
  EXPECT_EQ(first.filters[4], QString::fromUtf8("mbox ファイル（Thunderbird のフォルダなど） (*)"));
  EXPECT_EQ(first.filters.last(), QString::fromUtf8("Outlook のメッセージ (*.msg)"));
  EXPECT_EQ(chooser.questions[1].fileName, QString::fromStdString(dir / "B"));
  EXPECT_EQ(chooser.questions[1].selectedFilter, textFilter);
  EXPECT_TRUE(chooser.questions[2].save);
  EXPECT_EQ(chooser.questions[2].selectedFilter, QString::fromUtf8("Queltaテキスト (*.ren)"));
}

TEST_F(FormsTest, UnreadableInputEndsProgramWithStatusOne) {
  WriteFile(dir / "out.ren", "earlier");
  Choose("Button5", {dir / "A", dir / "missing", dir / "B"});
  Choose("Button4", {dir / "out.ren"});
  Button(Form1, "Button1")->click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.messages[0].startsWith(QString::fromUtf8("開けないファイルがあります。")));
  EXPECT_TRUE(dialogs.messages[0].contains(QString::fromStdString(dir / "missing")));
  EXPECT_THAT(program.ends, ElementsAre(1));
  EXPECT_EQ(ReadFile(dir / "out.ren"), "earlier");
}

// The user's language for the run's messages, as the program sets it at its
// start, until the end of the scope.
class JapaneseUser {
 public:
  JapaneseUser() {
    setenv("LOCPATH", TEST_LOCALES, 1);
    setlocale(LC_ALL, "ja_JP.UTF-8");
    UseMessageCatalogue();
  }
  ~JapaneseUser() {
    setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }
};

// For a Japanese user the reason below a message is Japanese too: the core's
// part from mail2ren's catalogue, the system's from the C library.
TEST_F(FormsTest, ReasonsAreInTheUsersLanguage) {
  JapaneseUser japanese;
  ASSERT_STREQ(strerror(ENOENT), "そのようなファイルやディレクトリはありません")
      << "the test locale is missing";
  ChooseMails("A");
  std::string output = dir / "none/out.ren";
  Choose("Button4", {output});
  Button(Form1, "Button1")->click();
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].toStdString(),
            "ﾌｧｲﾙ " + output + " を作成できません.\n\n" + dir / "none/" +
                " に一時ファイルを作成できません: そのようなファイルやディレクトリはありません");
}

TEST_F(FormsTest, OutputThatCannotBeCreatedIsReportedAndProgramGoesOn) {
  ChooseMails("AB");
  std::string output = dir / "no-folder/out.ren";
  Choose("Button4", {output});
  Button(Form1, "Button1")->click();
  // The reason below the message, as the unreadable-mail box gives it.
  ASSERT_EQ(dialogs.errors.size(), 1u);
  const QString& shown = dialogs.errors[0];
  EXPECT_TRUE(shown.startsWith(QString::fromStdString("ﾌｧｲﾙ " + output + " を作成できません.\n\n")))
      << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QString::fromLocal8Bit(SystemReason(ENOENT).c_str())))
      << shown.toStdString();
  EXPECT_THAT(program.ends, IsEmpty());
  EXPECT_FALSE(Button(Form3, "Button1")->isEnabled());
  Choose("Button4", {dir / "out.ren"});
  Button(Form1, "Button1")->click();
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "AB") << "the failed run had exchanged them already";
}

TEST_F(FormsTest, KeysPressButtons) {
  Form1->show();
  auto press = [](QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  };
  auto* width = Control<QLineEdit>(Form1, "Edit3");
  width->setFocus();
  press(width, Qt::Key_Return);
  EXPECT_THAT(dialogs.messages, ElementsAre(kChoose)) << "Enter in a box presses OK";
  QKeyEvent keypadEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
  QApplication::sendEvent(width, &keypadEnter);
  EXPECT_THAT(dialogs.messages, ElementsAre(kChoose, kChoose)) << "so does the keypad's Enter";
  auto* open = Button(Form1, "Button5");
  open->setFocus();
  press(open, Qt::Key_Return);
  EXPECT_EQ(chooser.questions.size(), 1u) << "Enter presses the focused button";
  press(width, Qt::Key_Escape);
  EXPECT_THAT(program.ends, ElementsAre(0)) << "Esc presses Cancel, which ends the program";
}

// Enter and the keypad's Enter on a focused Close press it in the help and
// progress windows too.
TEST_F(FormsTest, EnterPressesTheFocusedCloseButton) {
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    for (QWidget* window : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3)}) {
      window->show();
      QPushButton* close = Button(window, "Button1");
      close->setEnabled(true);
      QKeyEvent event(QEvent::KeyPress, key,
                      key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      QApplication::sendEvent(close, &event);
      EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString() << " " << key;
    }
  }
}

// Esc closes the help window, as Close does.
TEST_F(FormsTest, EscClosesTheHelpWindow) {
  Form2->show();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(Control<QTextEdit>(Form2, "RichEdit1"), &escape);
  EXPECT_FALSE(Form2->isVisible());
}

// After a run Close has the focus, so Enter closes the progress window.
TEST_F(FormsTest, EnterClosesTheProgressWindowAfterARun) {
  ChooseMails("AB");
  Choose("Button4", {dir / "out.ren"});
  Button(Form1, "Button1")->click();
  ASSERT_TRUE(Form3->isVisible());
  QWidget* focused = Form3->focusWidget();
  ASSERT_EQ(focused, Button(Form3, "Button1"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(focused, &enter);
  EXPECT_FALSE(Form3->isVisible());
}

// Files dropped on the main window are a confirmed choice in the open
// dialog, in the order dropped.
TEST_F(FormsTest, DroppedFilesAreTheOpenDialogsChoice) {
  Form1->show();
  Drop({dir / "C", dir / "A", dir / "B"});
  EXPECT_EQ(Control<QLineEdit>(Form1, "Edit1")->text(), QString::fromStdString(dir / "C"));
  Choose("Button4", {dir / "out.ren"});
  Button(Form1, "Button1")->click();
  EXPECT_EQ(SubjectOrder(dir / "out.ren"), "BAC");
  Button(Form1, "Button5")->click();
  EXPECT_EQ(chooser.questions.back().fileName, QString::fromStdString(dir / "C"))
      << "the open dialog starts at the first file dropped";
}

// A drop from a source that offers to copy, move or link the mails is taken
// as a copy: a file manager told "moved" deletes what was dropped. A source
// that offers only a move is refused.
TEST_F(FormsTest, DropsAreTakenAsCopiesNeverAsMoves) {
  Form1->show();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "A"))});
  const Qt::DropActions any = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  const std::tuple<Qt::DropActions, bool, Qt::DropAction> cases[] = {
      {any, true, Qt::CopyAction},
      {Qt::MoveAction | Qt::LinkAction, true, Qt::LinkAction},
      {Qt::MoveAction, false, Qt::MoveAction},
  };
  // The event as the desktop proposes it: a move.
  auto answer = [](QDropEvent&& event) {
    event.setDropAction(Qt::MoveAction);
    event.ignore();
    static_cast<QObject*>(Form1)->event(&event);
    return std::pair(event.isAccepted(), event.dropAction());
  };
  for (const auto& [offered, taken, action] : cases) {
    EXPECT_EQ(answer(QDragEnterEvent(QPoint(10, 10), offered, &data, Qt::LeftButton, {})),
              std::pair(taken, action))
        << "entering, offered " << offered.toInt();
    EXPECT_EQ(answer(QDropEvent(QPointF(10, 10), offered, &data, Qt::LeftButton, {})),
              std::pair(taken, action))
        << "dropped, offered " << offered.toInt();
  }
}

TEST_F(FormsTest, ClosingMainWindowEndsProgram) {
  Form1->show();
  Form2->show();
  Form1->close();
  EXPECT_THAT(program.ends, ElementsAre(0));
}

TEST_F(FormsTest, HelpShowsTheDocumentBesideTheProgram) {
  Button(Form1, "Button3")->click();
  EXPECT_TRUE(Form2->isVisible());
  EXPECT_THAT(dialogs.errors, IsEmpty());
  EXPECT_TRUE(Control<QTextEdit>(Form2, "RichEdit1")
                  ->toPlainText()
                  .startsWith(QString::fromUtf8("Queltaにラブレター ヘルプ")));
}

// The help names the decoding group's check boxes as the window shows them.
TEST_F(FormsTest, HelpNamesTheDecodingBoxes) {
  Button(Form1, "Button3")->click();
  QString help = Control<QTextEdit>(Form2, "RichEdit1")->toPlainText();
  for (const char* name : {"CheckBox7", "CheckBox8"}) {
    QString label = Control<QCheckBox>(Form1, name)->text();
    EXPECT_TRUE(help.contains(QString::fromUtf8("「") + label + QString::fromUtf8("」")))
        << label.toStdString();
  }
  EXPECT_TRUE(help.contains(QString::fromUtf8("[添付ファイルの文字を取り出せません: 理由]")));
}

// Each Help press loads a new document; the one it replaces is deleted.
TEST_F(FormsTest, HelpKeepsOneDocument) {
  WriteFile(dir / "help.rtf", R"({\rtf1 Help})");
  Form2->LoadHelp(dir / "help.rtf");
  const qsizetype documents = Form2->findChildren<QTextDocument*>().size();
  for (int i = 0; i < 5; ++i) Form2->LoadHelp(dir / "help.rtf");
  EXPECT_EQ(Form2->findChildren<QTextDocument*>().size(), documents);
  QPointer<QTextDocument> shown = Control<QTextEdit>(Form2, "RichEdit1")->document();
  Form2->LoadHelp(dir / "help.rtf");
  EXPECT_TRUE(shown.isNull()) << "the replaced document is gone";
}

// Message boxes show their text as it is, in the windows' font, with an OK
// button that carries no picture.
TEST_F(FormsTest, MessagesArePlainTextInTheFormsFont) {
  for (QMessageBox::Icon icon : {QMessageBox::NoIcon, QMessageBox::Critical}) {
    auto box = MessageBox(QStringLiteral("/tmp/<b>draft</b>/out.ren"), icon);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("/tmp/<b>draft</b>/out.ren"));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->font(), FormFont(12, false));
    box->show();
    EXPECT_TRUE(box->button(QMessageBox::Ok)->icon().isNull());
    box->hide();
  }
}

// The decoding group's heading is a heading as the others are.
TEST_F(FormsTest, DecodingHeadingIsBoldAsTheOthers) {
  auto* group = Control<QGroupBox>(Form1, "GroupBox2");
  EXPECT_EQ(group->font(), Control<QLabel>(Form1, "Label1")->font());
  for (QWidget* inside : group->findChildren<QWidget*>()) {
    EXPECT_EQ(inside->font(), FormFont(12, false)) << inside->objectName().toStdString();
  }
}

// Show raises and activates the progress window when it appears, and again
// only once another window has become the active one, not at every call:
// asked for each mail, a window manager falls far behind in a long run.
TEST_F(FormsTest, ProgressShowRaisesTheWindowOnlyWhenItLostTheTop) {
  int raised = 0;
  struct Counter : QObject {
    int& count;
    explicit Counter(int& c) : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::ZOrderChange) ++count;
      return false;
    }
  } counter(raised);
  Form3->installEventFilter(&counter);
  auto active = [](QWidget* window) {
    QElapsedTimer waited;
    waited.start();
    while (!window->isActiveWindow() && waited.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return window->isActiveWindow();
  };
  for (int mail = 0; mail < 3; ++mail) Form3->Show();
  EXPECT_EQ(raised, 1) << "raised at its first show only";
  ASSERT_TRUE(active(Form3));
  Form2->show();
  Form2->activateWindow();
  ASSERT_TRUE(active(Form2));
  for (int mail = 0; mail < 3; ++mail) Form3->Show();
  EXPECT_EQ(raised, 2) << "raised again once, when another window took the top";
  EXPECT_TRUE(active(Form3));
  Form3->removeEventFilter(&counter);
}

TEST_F(FormsTest, HelpDocumentsOfEveryKind) {
  auto* box = Control<QTextEdit>(Form2, "RichEdit1");
  WriteFile(dir / "help.rtf", R"({\rtf1 Rich {\b text}})");
  Form2->LoadHelp(dir / "help.rtf");
  EXPECT_EQ(box->toPlainText(), "Rich text");
  WriteFile(dir / "help.txt", "Plain\r\ntext");
  Form2->LoadHelp(dir / "help.txt");
  EXPECT_EQ(box->toPlainText(), "Plain\ntext");

  const std::pair<std::string, std::string> failures[] = {
      {dir / "missing.rtf", "ﾌｧｲﾙ " + dir / "missing.rtf" + " は開けません"},
      {dir / "binary", "ｽﾄﾘｰﾑからの読み込みに失敗しました"},
  };
  WriteFile(dir / "binary", "\x80\xff\xfe\xa0\x85");
  for (const auto& [path, message] : failures) {
    try {
      Form2->LoadHelp(path);
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), message);
    }
    EXPECT_EQ(box->toPlainText(), "Plain\ntext") << "the window keeps its contents";
  }
}

// The real open dialog keeps every typed name, in the order typed, also one
// that names no file or a FIFO: the run then reports it.
TEST(QtFileChooser, OpenDialogKeepsEveryTypedName) {
  TempDir dir;
  WriteFile(dir / "a.wml", "Subject: a\n");
  WriteFile(dir / "c.wml", "Subject: c\n");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  const std::pair<QString, std::vector<std::string>> cases[] = {
      {QStringLiteral("\"a.wml\" \"nothere.wml\" \"c.wml\" \"fifo\""),
       {dir / "a.wml", dir / "nothere.wml", dir / "c.wml", dir / "fifo"}},
      {QStringLiteral("nothere.wml"), {dir / "nothere.wml"}},
      {QStringLiteral("\"c.wml\" \"a.wml\""), {dir / "c.wml", dir / "a.wml"}},
  };
  for (const auto& [typed, expected] : cases) {
    QTimer::singleShot(0, [&typed = typed] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      QRect area = dialog->screen()->availableGeometry();
      EXPECT_NEAR(dialog->x(), area.x() + (area.width() - dialog->width()) / 2, 1);
      EXPECT_NEAR(dialog->y(), area.y() + (area.height() - dialog->height()) / 3, 1);
      // Typed: the box has the focus, as when the user types into it.
      auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QApplication::setActiveWindow(dialog);
      box->setFocus();
      box->selectAll();
      box->insert(typed);
      static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
    QtFileChooser chooser;
    FileQuestion question;
    question.fileName = QString::fromStdString(dir / "a.wml");
    question.filters = QStringList{QStringLiteral("All (*)")};
    std::optional<FileAnswer> answer = chooser.Choose(nullptr, question);
    ASSERT_TRUE(answer.has_value()) << typed.toStdString();
    std::vector<std::string> paths;
    for (const QString& path : answer->paths) paths.push_back(path.toStdString());
    EXPECT_EQ(paths, expected) << typed.toStdString();
  }
}

// A typed wildcard that names no file filters the open dialog's list, as
// Qt's own dialog does, instead of being taken as a mail; a file whose name
// holds the wildcard's characters is still taken.
TEST(QtFileChooser, TypedWildcardFiltersTheList) {
  TempDir dir, other;
  for (const char* name : {"a.wml", "b.txt", "c.txt", "what?.wml"}) WriteFile(dir / name, "");
  for (const char* name : {"d.txt", "e.wml"}) WriteFile(other / name, "");
  struct Case {
    QString typed;
    QStringList listed;  // the list after Enter; empty: the dialog took the name
    std::vector<std::string> chosen;
  };
  const Case cases[] = {
      {QStringLiteral("*.txt"), {QStringLiteral("b.txt"), QStringLiteral("c.txt")}, {}},
      {QStringLiteral("?.wml"), {QStringLiteral("a.wml")}, {}},
      {QStringLiteral("what?.wml"), {}, {dir / "what?.wml"}},
      // After a folder's path: that folder, filtered, as a file dialog does.
      {QString::fromStdString(other / "*.txt"), {QStringLiteral("d.txt")}, {}},
  };
  for (const Case& c : cases) {
    QStringList listed;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
      // The dialog reads the folder in the background.
      QElapsedTimer waited;
      waited.start();
      while (list->model()->rowCount(list->rootIndex()) < 4 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      }
      auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      box->setFocus();
      box->selectAll();
      box->insert(c.typed);
      static_cast<QDialog*>(dialog)->accept();
      if (!dialog->isVisible()) return;
      // The list is filtered on the model's next sort, a folder read anew.
      for (waited.restart(); list->model()->rowCount(list->rootIndex()) != c.listed.size() &&
                             waited.elapsed() < 5000;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      }
      for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
        listed.push_back(list->model()->index(row, 0, list->rootIndex()).data().toString());
      }
      dialog->reject();
    });
    QtFileChooser chooser;
    FileQuestion question;
    question.fileName = QString::fromStdString(dir / "a.wml");
    question.filters = QStringList{QStringLiteral("All (*)")};
    std::optional<FileAnswer> answer = chooser.Choose(nullptr, question);
    listed.sort();
    EXPECT_EQ(listed, c.listed) << c.typed.toStdString();
    std::vector<std::string> chosen;
    if (answer) {
      for (const QString& path : answer->paths) chosen.push_back(path.toStdString());
    }
    EXPECT_EQ(chosen, c.chosen) << c.typed.toStdString();
  }
}

// A folder, typed or picked alone in the list, opens it; a name typed there
// afterwards is the whole choice.
TEST(QtFileChooser, FolderOpensAndANameTypedThereIsTheChoice) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  WriteFile(dir / "sub/m.wml", "");
  for (bool typed : {true, false}) {
    QString opened;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (typed) {
        box->selectAll();
        box->insert(QStringLiteral("sub"));
      } else {
        // Picked in the list once the dialog has read the folder.
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QElapsedTimer waited;
        waited.start();
        while (list->model()->rowCount(list->rootIndex()) < 1 && waited.elapsed() < 5000) {
          QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        dialog->selectFile(QString::fromStdString(dir / "sub"));
        ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
      }
      static_cast<QDialog*>(dialog)->accept();
      opened = dialog->directory().absolutePath();
      box->selectAll();
      box->insert(QStringLiteral("m.wml"));
      static_cast<QDialog*>(dialog)->accept();
    });
    QtFileChooser chooser;
    FileQuestion question;
    question.fileName = QString::fromStdString(dir / "x.wml");
    question.filters = QStringList{QStringLiteral("All (*)")};
    std::optional<FileAnswer> answer = chooser.Choose(nullptr, question);
    EXPECT_EQ(opened, QString::fromStdString(dir / "sub")) << typed;
    ASSERT_TRUE(answer.has_value()) << typed;
    EXPECT_EQ(answer->paths, QStringList{QString::fromStdString(dir / "sub/m.wml")}) << typed;
  }
}

// In the dialogs' detail view the size, type and date of every file, and
// every column's heading, are shown whole for a Japanese user: Qt sizes the
// columns for English texts ("128.88 GB", "mp3Folder").
TEST(QtFileChooser, DetailColumnsShowTheirWholeText) {
  // Sizes and dates are written in the system's locale, which Qt reads once
  // at start: so the test runs again in a program of its own.
  if (QLocale::system().language() != QLocale::Japanese) {
    ProcessOptions options;
    options.environment = {"LC_ALL=ja_JP.UTF-8"};
    ProcessResult run =
        RunProcess("/proc/self/exe",
                   {"--gtest_filter=QtFileChooser.DetailColumnsShowTheirWholeText"}, options);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    if (run.out.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << run.out;
    EXPECT_THAT(run.out, HasSubstr("[       OK ]"));
    return;
  }
  QtTexts translator;
  if (!InstallQtTranslation(translator, QLocale())) {
    GTEST_SKIP() << "Qt's Japanese translation (qt6-translations-l10n) is not installed";
  }
  auto removed = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "フォルダー").c_str(), 0755), 0);
  WriteFile(dir / "a.wml", "0123456789");
  for (bool save : {false, true}) {
    QStringList shown;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->setViewMode(QFileDialog::Detail);
      auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      ASSERT_NE(tree, nullptr);
      // The dialog reads the folder in the background.
      QElapsedTimer waited;
      waited.start();
      while (tree->model()->rowCount(tree->rootIndex()) < 2 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      }
      QCoreApplication::processEvents();
      QHeaderView* header = tree->header();
      for (int column = 1; column < header->count(); ++column) {
        std::string name =
            header->model()->headerData(column, Qt::Horizontal).toString().toStdString();
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << name;
        EXPECT_GE(tree->columnWidth(column),
                  static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(column))
            << name;
        for (int row = 0; row < 2; ++row) {
          shown.push_back(tree->model()->index(row, column, tree->rootIndex()).data().toString());
        }
      }
      dialog->reject();
    });
    QtFileChooser chooser;
    FileQuestion question;
    question.save = save;
    question.fileName = QString::fromStdString(dir / "a.wml");
    question.filters = QStringList{QStringLiteral("All (*)")};
    chooser.Choose(nullptr, question);
    EXPECT_TRUE(shown.contains(QString::fromUtf8("フォルダー"))) << shown.join(' ').toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("10 バイト"))) << shown.join(' ').toStdString();
  }
}

// Started by the test below, in a home of its own: each real file dialog
// opened and confirmed.
TEST(QtFileChooser, ConfirmedInAHomeOfItsOwn) {
  if (std::getenv("DIALOGS_OWN_HOME") == nullptr) GTEST_SKIP() << "run by the test below";
  TempDir dir;
  WriteFile(dir / "a.wml", "Subject: a\n");
  for (bool save : {false, true}) {
    QTimer::singleShot(0, [] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("a.wml");
      static_cast<QDialog*>(dialog)->accept();
    });
    QtFileChooser chooser;
    FileQuestion question;
    question.save = save;
    question.fileName = QString::fromStdString(dir / "a.wml");
    question.filters = QStringList{QStringLiteral("All (*)")};
    EXPECT_TRUE(chooser.Choose(nullptr, question).has_value()) << save;
  }
}

// The program keeps no state: the file dialogs, opened and confirmed, leave
// nothing in the user's home (Qt's would keep their folders, columns and
// view in ~/.config/QtProject.conf).
TEST(QtFileChooser, DialogsLeaveNothingInTheHome) {
  TempDir home;
  ProcessOptions options;
  options.environment = {"DIALOGS_OWN_HOME=1", "HOME=" + home.path(),
                         "XDG_CONFIG_HOME=" + home / "config"};
  ProcessResult run = RunProcess(
      "/proc/self/exe", {"--gtest_filter=QtFileChooser.ConfirmedInAHomeOfItsOwn"}, options);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ASSERT_THAT(run.out, HasSubstr("[       OK ]"));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
    left.push_back(entry.path().string());
  }
  EXPECT_THAT(left, IsEmpty());
}

// Qt's texts in Japanese, the file dialog's type of a folder too, which
// Qt's own catalogue lacks.
TEST(QtTranslation, JapaneseForAJapaneseUser) {
  QtTexts translator;
  if (!InstallQtTranslation(translator, QLocale(QStringLiteral("ja_JP")))) {
    GTEST_SKIP() << "Qt's Japanese translation (qt6-translations-l10n) is not installed";
  }
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
            QString::fromUtf8("キャンセル"));
  TempDir dir;
  EXPECT_EQ(QAbstractFileIconProvider().type(QFileInfo(QString::fromStdString(dir.path()))),
            QString::fromUtf8("フォルダー"));
  QCoreApplication::removeTranslator(&translator);
  EXPECT_EQ(QAbstractFileIconProvider().type(QFileInfo(QString::fromStdString(dir.path()))),
            QStringLiteral("Folder"));
  QtTexts none;
  EXPECT_FALSE(InstallQtTranslation(none, QLocale(QStringLiteral("xx_XX"))));
}

// A window that would run off the screen (its design position at twice the
// density) is moved wholly onto it; one that fits stays where it is; one
// larger than the screen, its minimum size too, is shrunk to it.
TEST(FitOnScreen, MovesOnlyWhatDoesNotFit) {
  QWidget window;
  window.resize(300, 200);
  QRect area = window.screen()->availableGeometry();
  window.move(area.topLeft() + QPoint(10, 20));
  FitOnScreen(window);
  EXPECT_EQ(window.pos(), area.topLeft() + QPoint(10, 20));
  EXPECT_EQ(window.size(), QSize(300, 200));
  window.move(area.right() - 50, area.bottom() - 50);
  FitOnScreen(window);
  EXPECT_TRUE(area.contains(window.frameGeometry())) << window.x() << "," << window.y();
  window.move(area.right() - 50, area.top() + 20);
  FitOnScreen(window);
  EXPECT_TRUE(area.contains(window.frameGeometry())) << "off at the right only: " << window.x();
  EXPECT_EQ(window.y(), area.top() + 20);

  QWidget large;
  large.setMinimumSize(area.width() + 100, area.height() / 2);
  large.resize(area.width() + 200, area.height() + 50);
  large.move(area.topLeft() + QPoint(40, 30));
  FitOnScreen(large);
  EXPECT_TRUE(area.contains(large.frameGeometry()))
      << large.x() << "," << large.y() << " " << large.width() << "x" << large.height();
  EXPECT_EQ(large.minimumSize(), QSize(area.width(), area.height() / 2));

  QWidget kept;
  kept.resize(300, 200);
  kept.move(area.right() - 50, area.bottom() - 50);
  kept.show();
  // The frame a window system adds is known only after the show.
  EXPECT_TRUE(area.contains(kept.geometry())) << "fitted when shown";
}

TEST(RunGuarded, ReportsEscapedErrorWithFullStop) {
  FakeDialogs dialogs;
  bool after = false;
  RunGuarded(dialogs, [&] {
    throw std::runtime_error("broken.");
    after = true;
  });
  EXPECT_FALSE(after);
  EXPECT_THAT(dialogs.errors, ElementsAre("broken.."));
}

// The decoding group is off at start, so the byte copy stays the default;
// the charset combo, its label and the attachment box follow the check box,
// and the attachment box keeps its state while off, as the combo does.
TEST_F(FormsTest, DecodingGroupTurnsTheCharsetOnAndOff) {
  auto* decode = Control<QCheckBox>(Form1, "CheckBox7");
  auto* charset = Control<QComboBox>(Form1, "ComboBox1");
  auto* label = Control<QLabel>(Form1, "Label7");
  auto* attachments = Control<QCheckBox>(Form1, "CheckBox8");
  EXPECT_EQ(attachments->text(), QString::fromUtf8("添付ファイルの文字も取り込む"));
  EXPECT_FALSE(attachments->isChecked());
  EXPECT_EQ(attachments->parentWidget(), Control<QGroupBox>(Form1, "GroupBox2"));
  EXPECT_EQ(decode->text(), QString::fromUtf8("MIMEを解読する（件名・本文を検索できる文字に）"));
  EXPECT_EQ(Control<QGroupBox>(Form1, "GroupBox2")->title(), QString::fromUtf8("メールの解読"));
  EXPECT_EQ(label->text(), QString::fromUtf8("出力の文字コード"));
  ASSERT_EQ(charset->count(), 2);
  EXPECT_EQ(charset->itemText(0), QString::fromUtf8("Shift_JIS (CP932)"));
  EXPECT_EQ(charset->itemText(1), QString::fromUtf8("UTF-8"));
  EXPECT_EQ(charset->currentIndex(), 0);
  for (bool checked : {false, true, false}) {
    decode->setChecked(checked);
    EXPECT_EQ(charset->isEnabled(), checked);
    EXPECT_EQ(label->isEnabled(), checked);
    EXPECT_EQ(attachments->isEnabled(), checked);
    if (checked) attachments->setChecked(true);
  }
  EXPECT_TRUE(attachments->isChecked());
}

// The same mails through the window and through mail2ren give the same file,
// copied or decoded in either charset, with or without the attachments'
// words; mail2ren is given them in the order the window's exchange of the
// first and last leaves them.
TEST_F(FormsTest, WindowMakesTheRecordsMail2renMakes) {
  std::vector<std::string> mails;
  for (const char* name : {"alternative.eml", "iso2022jp.eml", "html_only.eml", "qp_soft.eml",
                           "sjis_header.eml", "utf8_base64.eml", "attachment_rfc2231.eml"}) {
    mails.push_back(FixturePath(std::string("mime/") + name));
  }
  // An Outlook message, read as the mail it stands for.
  mails.push_back(FixturePath("outlook/made/japanese_unicode.msg"));
  WriteFile(dir / "documents.eml", MailWithDocuments());
  mails.push_back(dir / "documents.eml");
  std::vector<std::string> exchanged = mails;
  std::swap(exchanged.front(), exchanged.back());
  struct Case {
    bool decode;
    int charset;
    bool attachments;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {false, 0, false, {}},
      {true, 0, false, {"--decode", "--charset=CP932"}},
      {true, 1, false, {"--decode", "--charset=UTF-8"}},
      {true, 1, true, {"--decode", "--charset=UTF-8", "--attachment-text"}},
      {true, 0, true, {"--decode", "--charset=CP932", "--attachment-text"}},
      // The attachment box, left checked, does not apply without decoding.
      {false, 0, true, {}},
  };
  Choose("Button4", {dir / "window.ren"});
  std::vector<std::string> made;
  for (const Case& c : cases) {
    Control<QCheckBox>(Form1, "CheckBox7")->setChecked(c.decode);
    Control<QComboBox>(Form1, "ComboBox1")->setCurrentIndex(c.charset);
    Control<QCheckBox>(Form1, "CheckBox8")->setChecked(c.attachments);
    Choose("Button5", mails);
    Button(Form1, "Button1")->click();
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", "-o", dir / "command.ren"});
    args.insert(args.end(), exchanged.begin(), exchanged.end());
    ProcessResult command = RunProcess(MAIL2REN_PATH, args);
    ASSERT_EQ(command.status, 0) << command.err;
    made.push_back(ReadFile(dir / "window.ren"));
    EXPECT_EQ(made.back(), ReadFile(dir / "command.ren")) << c.options.size() << " " << c.charset;
  }
  EXPECT_NE(made[0], made[1]) << "decoding changes the records";
  EXPECT_NE(made[1], made[2]) << "so does the charset";
  for (const char* words : {kPdfWords, kDocxWords}) {
    EXPECT_THAT(made[2], Not(HasSubstr(words)));
    EXPECT_THAT(made[3], HasSubstr(words));
  }
  EXPECT_NE(made[1], made[4]) << "the words in CP932 too";
  EXPECT_THAT(made[0], HasSubstr("#KSubject: =?UTF-8?B?"));
  EXPECT_THAT(made[2], HasSubstr("#T 会議の件：来週の予定\r\n"));
  EXPECT_THAT(made[3],
              HasSubstr("[添付ファイル] 議事録.txt (text/plain, 25 bytes)\r\n議事録\r\n一、予算"));
  EXPECT_THAT(dialogs.messages, IsEmpty());
  EXPECT_THAT(program.ends, IsEmpty());
}

const char kMbox[] =
    "From a@example.com Mon Dec  7 09:00:00 2026\nSubject: X\n\nx\n\n"
    "From a@example.com Mon Dec  7 09:01:00 2026\nSubject: Y\n\ny\n";

// The file-name lines of an import text, in order.
std::vector<std::string> FileNameLines(const std::string& path) {
  std::vector<std::string> names;
  std::string text = ReadFile(path);
  for (size_t at = 0; (at = text.find("\r\n#F", at)) != std::string::npos; at += 4) {
    names.push_back(text.substr(at + 4, text.find("\r\n", at + 4) - at - 4));
  }
  return names;
}

// Files chosen as mboxes give a record for each message, named NAME:N, the
// bar counting the files; chosen as mails, one record each; the output is
// mail2ren --mbox's.
TEST_F(FormsTest, FilesChosenAsMboxesAreReadAsMboxes) {
  WriteFile(dir / "box", kMbox);
  WriteFile(dir / "other", kMbox);
  const QString mboxes = QString::fromUtf8("mbox ファイル（Thunderbird のフォルダなど） (*)");
  Choose("Button4", {dir / "out.ren"});
  Choose("Button5", {dir / "other", dir / "box"}, mboxes);
  Button(Form1, "Button1")->click();
  EXPECT_THAT(FileNameLines(dir / "out.ren"), ElementsAre("box:1", "box:2", "other:1", "other:2"));
  EXPECT_THAT(bar, ElementsAre(50, 100));
  ProcessResult command = RunProcess(
      MAIL2REN_PATH, {"-q", "--mbox", "-o", dir / "command.ren", dir / "box", dir / "other"});
  ASSERT_EQ(command.status, 0) << command.err;
  EXPECT_EQ(ReadFile(dir / "out.ren"), ReadFile(dir / "command.ren"));

  Choose("Button5", {dir / "box"}, QString::fromUtf8("すべてのファイル (*)"));
  Button(Form1, "Button1")->click();
  EXPECT_THAT(FileNameLines(dir / "out.ren"), ElementsAre("box"));
  Choose("Button5", {dir / "box"}, mboxes);
  Cancel("Button5");
  Drop({dir / "box"});
  Button(Form1, "Button1")->click();
  EXPECT_THAT(FileNameLines(dir / "out.ren"), ElementsAre("box")) << "a dropped file is a mail";
}

// A folder dropped on the window is walked as mail2ren -r walks it: maildirs
// (new/ before cur/), MH folders in number order, other files; a file met
// there that begins with an mbox separator is an mbox, one that begins with
// "From " and no date is a mail. The output inside it is left out.
TEST_F(FormsTest, DroppedFolderIsWalkedForMailStores) {
  const std::string store = dir / "store";
  for (const char* folder : {"", "/inbox", "/inbox/cur", "/inbox/new", "/inbox/tmp", "/mh"}) {
    ASSERT_EQ(mkdir((store + folder).c_str(), 0700), 0) << folder;
  }
  WriteFile(store + "/inbox/cur/1:2,S", "Subject: C\n");
  WriteFile(store + "/inbox/new/2", "Subject: N\n");
  WriteFile(store + "/inbox/tmp/3", "Subject: T\n");
  WriteFile(store + "/mh/10", "Subject: 10\n");
  WriteFile(store + "/mh/9", "Subject: 9\n");
  WriteFile(store + "/box", kMbox);
  WriteFile(store + "/note", "From here on, plain text\nSubject: P\n");
  WriteFile(store + "/out.ren", "earlier");
  Form1->show();
  Choose("Button4", {store + "/out.ren"});
  Drop({store});
  EXPECT_EQ(Control<QLineEdit>(Form1, "Edit1")->text(), QString::fromStdString(store));
  Button(Form1, "Button1")->click();
  EXPECT_THAT(dialogs.messages, IsEmpty());
  EXPECT_THAT(FileNameLines(store + "/out.ren"),
              ElementsAre("box:1", "box:2", "2", "1:2,S", "9", "10", "note"));
  EXPECT_EQ(bar.back(), 100);

  std::remove((store + "/box").c_str());
  ProcessResult command = RunProcess(MAIL2REN_PATH, {"-q", "-r", "-o", store + "/out.ren", store});
  ASSERT_EQ(command.status, 0) << command.err;
  std::string expected = ReadFile(store + "/out.ren");
  Button(Form1, "Button1")->click();
  EXPECT_EQ(ReadFile(store + "/out.ren"), expected);
}

// The window run as a copy of the program away from the build tree, where no
// reader of attached documents lies beside it; skipped when one is installed.
// Started by the test below.
TEST_F(FormsTest, CopyWithoutTheReaderConvertsDocuments) {
  const char* output = std::getenv("WINDOW_COPY_OUTPUT");
  if (output == nullptr) GTEST_SKIP() << "run by WindowWithoutReader.TheRecordSaysWhy";
  if (access(ExtractorPath().c_str(), X_OK) == 0) GTEST_SKIP() << "installed reader found";
  WriteFile(dir / "documents.eml", MailWithDocuments());
  Choose("Button5", {dir / "documents.eml"});
  Choose("Button4", {output});
  Control<QCheckBox>(Form1, "CheckBox7")->setChecked(true);
  Control<QComboBox>(Form1, "ComboBox1")->setCurrentIndex(1);
  Control<QCheckBox>(Form1, "CheckBox8")->setChecked(true);
  Button(Form1, "Button1")->click();
  EXPECT_THAT(dialogs.messages, IsEmpty());
  EXPECT_THAT(program.ends, IsEmpty());
}

// Ticked without the reader installed, the box gives no silent empty text:
// the run completes and each document's line is followed by the reason.
TEST(WindowWithoutReader, TheRecordSaysWhy) {
  TempDir dir;
  const std::string copy = dir / "quelta-letter";
  std::filesystem::copy_file("/proc/self/exe", copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  ProcessOptions options;
  options.environment = {"WINDOW_COPY_OUTPUT=" + dir / "out.ren"};
  ProcessResult run =
      RunProcess(copy, {"--gtest_filter=FormsTest.CopyWithoutTheReaderConvertsDocuments"}, options);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  if (run.out.find("installed reader found") != std::string::npos) {
    GTEST_SKIP() << "a reader of attached documents is installed on this machine";
  }
  const std::string reason =
      "[添付ファイルの文字を取り出せません: 取り出しプログラムを起動できません]\r\n";
  std::string record = ReadFile(dir / "out.ren");
  for (const char* name : {"japanese.pdf", "table.docx"}) {
    size_t line = record.find(std::string("[添付ファイル] ") + name);
    ASSERT_NE(line, std::string::npos) << name;
    EXPECT_EQ(record.substr(record.find("\r\n", line) + 2, reason.size()), reason) << name;
  }
  EXPECT_THAT(record, Not(HasSubstr(kPdfWords)));
}

}  // namespace
