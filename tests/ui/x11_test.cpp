// SPDX-License-Identifier: MIT
// The windows on a real X server (Xvfb): what offscreen rendering cannot
// show. The real file dialogs driven with keystrokes, the progress window's
// pixels on the screen, the captions the X server holds, Enter on a button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "tests/test_files.h"
#include "tests/ui/document_mail.h"
#include "tests/ui/x_server.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/application_identity.h"
#include "ui/dialogs.h"
#include "ui/file_dialog.h"
#include "ui/frame_extents.h"
#include "ui/qt_translation.h"
#include "ui/screen_colormap.h"
#include "ui/screen_fit.h"
#include "ui/server_time.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class RecordedEnd : public ProgramControl {
 public:
  void EndProgram(int status) override { ends.push_back(status); }
  std::vector<int> ends;
};

// Runs answer on the modal window (dialog or message box) once it is up.
void WhenModal(std::function<void(QWidget*)> answer) {
  QTimer::singleShot(100, [answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      WhenModal(answer);
      return;
    }
    EXPECT_TRUE(QTest::qWaitForWindowExposed(modal, kEventWaitMs));
    answer(modal);
  });
}

// Types text into the file dialog's name box and presses Enter, as a user.
void TypeIntoFileDialog(QWidget* modal, const QString& text) {
  auto* box = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(box, nullptr);
  // A user types into the window once it is active. Before, the box has no
  // focus yet, and the dialog writes the names it selects in its list over
  // what is being typed.
  modal->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
  box->setFocus();
  ASSERT_TRUE(box->hasFocus());
  box->selectAll();
  QTest::keyClicks(box, text);
  QTest::keyClick(box, Qt::Key_Return);
}

// _NET_WM_NAME of a window, as the X server holds it.
QString CaptionOnServer(QWidget* window) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                        QStringLiteral("_NET_WM_NAME")});
  xprop.waitForFinished();
  QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
  qsizetype quote = line.indexOf(QLatin1Char('"'));
  return quote < 0 ? line : line.mid(quote + 1, line.size() - quote - 2);
}

class X11Test : public ::testing::Test {
 protected:
  X11Test() {
    chmod(dir.path().c_str(), 0755);
    Form1 = new TForm1(chooser, dialogs, program);
    Form2 = new TForm2(Form1);
    Form3 = new TForm3(Form1);
    Form1->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form1, kEventWaitMs));
  }
  ~X11Test() override {
    delete Form3;
    delete Form2;
    delete Form1;
  }

  // Mails A, B and C and the output out.ren, as confirmed in the dialogs.
  void ChooseThreeMails() {
    QStringList mails;
    for (const char* name : {"A", "B", "C"}) {
      WriteFile(dir / name, "Subject: s\n");
      mails.push_back(QString::fromStdString(dir / name));
    }
    Form1->OpenDialog1.Confirm(mails);
    Form1->SaveDialog1.Confirm({QString::fromStdString(dir / "out.ren")});
  }

  TempDir dir;
  QtFileChooser chooser;
  MessageBoxDialogs dialogs;
  RecordedEnd program;
};

// Names typed in the real open dialog, a missing one among them, reach the
// run: the message, then the end with status 1, and nothing written.
TEST_F(X11Test, TypedNamesReachTheRun) {
  WriteFile(dir / "a.wml", "Subject: a\n");
  WriteFile(dir / "c.wml", "Subject: c\n");
  WriteFile(dir / "out.ren", "earlier");
  WhenModal([&](QWidget* modal) {
    TypeIntoFileDialog(modal,
                       QString::fromStdString("\"" + dir / "a.wml" + "\" \"" + dir / "nothere.wml" +
                                              "\" \"" + dir / "c.wml" + "\""));
  });
  Form1->findChild<QPushButton*>(QStringLiteral("Button5"))->click();
  WhenModal(
      [&](QWidget* modal) { TypeIntoFileDialog(modal, QString::fromStdString(dir / "out.ren")); });
  Form1->findChild<QPushButton*>(QStringLiteral("Button4"))->click();

  QString shown;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    shown = box->text();
    EXPECT_EQ(CaptionOnServer(box), QString::fromUtf8("Queltaにラブレター"));
    QTest::keyClick(box, Qt::Key_Return);
  });
  Form1->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  EXPECT_THAT(shown.toStdString(), ::testing::StartsWith("開けないファイルがあります。"));
  EXPECT_THAT(shown.toStdString(), HasSubstr(dir / "nothere.wml"));
  EXPECT_THAT(program.ends, ElementsAre(1));
  EXPECT_EQ(ReadFile(dir / "out.ren"), "earlier");
}

// Clicked on the shown window, the attachment box takes no click until
// decoding is on; ticked then, the run takes in the documents' words.
TEST_F(X11Test, TickedAttachmentBoxTakesInTheDocumentsWords) {
  auto* decode = Form1->findChild<QCheckBox*>(QStringLiteral("CheckBox7"));
  auto* attachments = Form1->findChild<QCheckBox*>(QStringLiteral("CheckBox8"));
  auto click = [](QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
  };
  click(attachments);
  EXPECT_FALSE(attachments->isChecked()) << "no click is taken while decoding is off";
  click(decode);
  click(attachments);
  ASSERT_TRUE(decode->isChecked());
  ASSERT_TRUE(attachments->isChecked());
  Form1->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(1);
  WriteFile(dir / "documents.eml", MailWithDocuments());
  Form1->OpenDialog1.Confirm({QString::fromStdString(dir / "documents.eml")});
  Form1->SaveDialog1.Confirm({QString::fromStdString(dir / "out.ren")});
  Form1->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  EXPECT_THAT(program.ends, ElementsAre());
  std::string record = ReadFile(dir / "out.ren");
  EXPECT_THAT(record, HasSubstr(kPdfWords));
  EXPECT_THAT(record, HasSubstr(kDocxWords));
}

// Records in an import text: each opens with a line "#S".
int RecordCount(const std::string& path) {
  std::string text = ReadFile(path);
  int count = text.starts_with("#S\r\n") ? 1 : 0;
  for (size_t at = text.find("\r\n#S\r\n"); at != std::string::npos;
       at = text.find("\r\n#S\r\n", at + 1)) {
    ++count;
  }
  return count;
}

// Every mail of a large folder selected with Ctrl+A in the real open dialog
// reaches the run, although the names fill far more than the name box holds.
TEST_F(X11Test, EveryMailSelectedInTheListIsConverted) {
  constexpr int kMails = 5000;
  for (int i = 0; i < kMails; ++i) {
    char name[41];
    std::snprintf(name, sizeof name, "%036d.wml", i);
    WriteFile(dir / name, "Subject: s\n");
  }
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(QString::fromStdString(dir.path()));
    // The list the dialog shows: as a list or with details.
    QAbstractItemView* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    if (!list->isVisible()) list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    // The dialog reads the folder in the background.
    for (int waited = 0; list->model()->rowCount(list->rootIndex()) < kMails && waited < 600;
         ++waited) {
      QTest::qWait(50);
    }
    // A click in the list, then Ctrl+A, as the user selects them all.
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    QRect first = list->visualRect(list->model()->index(0, 0, list->rootIndex()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QPushButton* open = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
    ASSERT_TRUE(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
  });
  Form1->findChild<QPushButton*>(QStringLiteral("Button5"))->click();
  WhenModal(
      [&](QWidget* modal) { TypeIntoFileDialog(modal, QString::fromStdString(dir / "out.ren")); });
  Form1->findChild<QPushButton*>(QStringLiteral("Button4"))->click();
  Form1->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  EXPECT_THAT(program.ends, ElementsAre());
  EXPECT_EQ(RecordCount(dir / "out.ren"), kMails);
}

// A click given while the run holds the window (on Cancel, here) is dropped,
// not acted on after the run, so the user sees the completion; a click after
// the run counts.
TEST_F(X11Test, ClicksDuringTheRunAreDropped) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
    GTEST_SKIP() << "xdotool, which gives real clicks, is not installed";
  }
  ChooseThreeMails();
  auto* cancel = Form1->findChild<QPushButton*>(QStringLiteral("Button2"));
  QPoint at = cancel->mapToGlobal(cancel->rect().center());
  // A real click through the X server, as the user gives it.
  auto click = [at] {
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
  };
  bool clicked = false;
  QObject::connect(Form3->findChild<QProgressBar*>(QStringLiteral("ProgressBar1")),
                   &QProgressBar::valueChanged, [&] {
                     if (clicked) return;
                     clicked = true;
                     click();
                     // xdotool has given the click to the server; the
                     // server has sent it on before it answers this.
                     SyncWithServer();
                   });
  Form1->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  ASSERT_TRUE(clicked);
  // Whatever is still queued is handled now: a click not dropped would act.
  SyncWithServer();
  QCoreApplication::processEvents();
  EXPECT_THAT(program.ends, ElementsAre());
  EXPECT_TRUE(Form3->isVisible());
  click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !program.ends.empty(); }, 2000));
  EXPECT_THAT(program.ends, ElementsAre(0));
}

// The close box clicked during a run is dropped, as Esc and Cancel are: the
// run completes and the program goes on, at once and later alike.
TEST_F(X11Test, CloseBoxDuringTheRunIsDropped) {
  ChooseThreeMails();
  struct CloseSeen : QObject {
    bool seen = false;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Close) seen = true;
      return false;
    }
  } close;
  Form1->installEventFilter(&close);
  bool asked = false;
  QObject::connect(Form3->findChild<QProgressBar*>(QStringLiteral("ProgressBar1")),
                   &QProgressBar::valueChanged, [&] {
                     if (asked) return;
                     asked = true;
                     CloseAsWindowManagerDoes(Form1->winId());
                     // Taken by the window during the run, as the window
                     // system's events are while the progress shows.
                     EXPECT_TRUE(QTest::qWaitFor([&] { return close.seen; }, kEventWaitMs));
                   });
  Form1->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  ASSERT_TRUE(close.seen);
  SyncWithServer();
  QCoreApplication::processEvents();
  EXPECT_THAT(program.ends, ElementsAre());
  EXPECT_TRUE(Form1->isVisible());
  EXPECT_EQ(RecordCount(dir / "out.ren"), 3);
  // After the run the close box ends the program.
  close.seen = false;
  CloseAsWindowManagerDoes(Form1->winId());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !program.ends.empty(); }, kEventWaitMs));
  EXPECT_THAT(program.ends, ElementsAre(0));
}

// The first Show of a run paints the window before the run goes on: the
// screen holds the bar, not what lay underneath.
TEST_F(X11Test, ProgressWindowIsPaintedOnItsFirstShow) {
  ASSERT_FALSE(Form3->isVisible());
  Form3->SetPosition(50);
  Form3->Show();
  // No event is processed from here on, as in a run.
  QRect frame = Form3->geometry();
  QImage shot =
      Form3->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
  // make screenshots keeps what the screen showed, for the README.
  if (const char* folder = getenv("SCREENSHOT_DIR")) {
    shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/progress-window-first-run.png"));
  }
  QImage drawn = Form3->grab().toImage().scaled(shot.size());
  int same = 0, total = 0;
  for (int y = 0; y < shot.height(); y += 4) {
    for (int x = 0; x < shot.width(); x += 4) {
      ++total;
      if (shot.pixel(x, y) == drawn.pixel(x, y)) ++same;
    }
  }
  EXPECT_GT(same * 10, total * 9) << same << " of " << total << " pixels as the window draws them";
}

TEST_F(X11Test, CaptionsAreExactlyTheirText) {
  Form2->show();
  Form3->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(Form3, kEventWaitMs));
  EXPECT_EQ(CaptionOnServer(Form1), QString::fromUtf8("Queltaにラブレター（Orvendo版） v1.05"));
  EXPECT_EQ(CaptionOnServer(Form2), QString::fromUtf8("ヘルプ"));
  EXPECT_EQ(CaptionOnServer(Form3), QString::fromUtf8("状況"));
}

TEST_F(X11Test, EnterPressesTheFocusedClose) {
  Form3->EnableClose();
  Form3->Show();
  auto* close = Form3->findChild<QPushButton*>(QStringLiteral("Button1"));
  close->setFocus();
  QTest::keyClick(close, Qt::Key_Return);
  EXPECT_FALSE(Form3->isVisible());
}

// The tests run under a window manager (ctest: ui_x11_window_manager), as
// on a desktop.
class X11WindowManagerTest : public X11Test {};

// Of every fourth pixel each way, how many the screen shows as drawn.
int PercentAsDrawn(const QImage& shot, const QImage& drawn) {
  QImage scaled = drawn.scaled(shot.size()).convertToFormat(QImage::Format_RGB32);
  int same = 0, total = 0;
  for (int y = 0; y < shot.height(); y += 4) {
    for (int x = 0; x < shot.width(); x += 4) {
      ++total;
      if (shot.pixel(x, y) == scaled.pixel(x, y)) ++same;
    }
  }
  return total == 0 ? 0 : same * 100 / total;
}

// The charset combo's list, opened by mouse or by key, is seen as it is
// drawn, its items' texts included, also by a screenshot tool that reads
// the screen window by window (xwd), not as a black box: the program's
// windows are drawn with the screen's own colormap, so such a tool reads
// the list from the screen, not from the main window under it.
TEST_F(X11WindowManagerTest, CharsetListIsSeenAsDrawn) {
  auto* combo = Form1->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
  Form1->findChild<QCheckBox*>(QStringLiteral("CheckBox7"))->setChecked(true);
  const std::pair<const char*, std::function<void()>> openers[] = {
      {"click", [combo] { QTest::mouseClick(combo, Qt::LeftButton); }},
      {"F4", [combo] { QTest::keyClick(combo, Qt::Key_F4); }},
  };
  for (const auto& [name, open] : openers) {
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    combo->setFocus();
    open();
    QWidget* list = combo->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list, kEventWaitMs)) << name;
    EXPECT_TRUE(HasTheScreensColormap(Form1->winId())) << name;
    EXPECT_TRUE(HasTheScreensColormap(list->winId())) << name;
    QRect area(list->geometry().topLeft() * list->devicePixelRatioF(),
               list->geometry().size() * list->devicePixelRatioF());
    QImage shot = ScreenAsXwdReadsIt(area);
    if (!shot.isNull()) {
      int percent = 0;
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            percent = PercentAsDrawn(shot, list->grab().toImage());
            if (percent < 90) shot = ScreenAsXwdReadsIt(area);
            return percent >= 90;
          },
          5000))
          << name << ": " << percent << " % of the list as drawn";
    }
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, 5000)) << name;
  }
  if (QStandardPaths::findExecutable(QStringLiteral("xwd")).isEmpty()) {
    GTEST_SKIP() << "xwd (x11-apps) is not installed: the screen was not read as it reads it";
  }
}

// Mails M00000 and on, and the output out.ren, as confirmed in the dialogs.
void ChooseManyMails(const TempDir& dir, int count) {
  QStringList mails;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "M%05d", i);
    WriteFile(dir / name, "Subject: s\n");
    mails.push_back(QString::fromStdString(dir / name));
  }
  Form1->OpenDialog1.Confirm(mails);
  Form1->SaveDialog1.Confirm({QString::fromStdString(dir / "out.ren")});
}

// Gives a real click through the X server, as the user does.
void ClickOnScreen(QPoint at) {
  QProcess::execute(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")});
}

// The close box of a framed window: on the title bar, at its right end.
QPoint CloseBoxOf(QWidget* window) {
  QRect frame = FrameOnServer(window->winId());
  int title = int(window->geometry().top() * window->devicePixelRatioF()) - frame.top();
  return QPoint(frame.right() - title / 2, frame.top() + title / 2);
}

// Returns once the program has taken every close request and click handed
// on to it so far: a close request of the test's own, to the hidden help
// window, comes after them all.
void TakeAllHandedOn() {
  struct CloseSeen : QObject {
    bool seen = false;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Close) seen = true;
      return false;
    }
  } close;
  Form2->installEventFilter(&close);
  CloseAsWindowManagerDoes(Form2->winId());
  EXPECT_TRUE(QTest::qWaitFor([&] { return close.seen; }, kEventWaitMs));
  Form2->removeEventFilter(&close);
}

// The close box or Cancel clicked half way through a long run is dropped,
// also when the window manager or Qt hands the click on after the run: the
// program goes on. Asked to raise the progress window for each mail, the
// window manager fell tens of seconds behind and ended the program after
// the run. Clicked after a run, either ends the program.
TEST_F(X11WindowManagerTest, ClicksOnCloseDuringALongRunAreDropped) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
    GTEST_SKIP() << "xdotool, which gives real clicks, is not installed";
  }
  ASSERT_TRUE(SyncWithWindowManager()) << "no window manager";
  auto* cancel = Form1->findChild<QPushButton*>(QStringLiteral("Button2"));
  const std::pair<const char*, std::function<QPoint()>> targets[] = {
      {"close box", [] { return CloseBoxOf(Form1); }},
      {"Cancel",
       [cancel] {
         return cancel->mapToGlobal(cancel->rect().center()) * cancel->devicePixelRatioF();
       }},
  };
  ChooseManyMails(dir, 20000);
  for (const auto& [name, target] : targets) {
    QPoint at = target();
    bool clicked = false;
    auto clicking =
        QObject::connect(Form3->findChild<QProgressBar*>(QStringLiteral("ProgressBar1")),
                         &QProgressBar::valueChanged, [&](int percent) {
                           if (clicked || percent < 50) return;
                           clicked = true;
                           ClickOnScreen(at);
                         });
    Form1->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    QObject::disconnect(clicking);
    ASSERT_TRUE(clicked) << name;
    // The window manager has handed on all it was given before this.
    EXPECT_TRUE(SyncWithWindowManager()) << name << ": the window manager is still busy";
    TakeAllHandedOn();
    EXPECT_THAT(program.ends, ElementsAre()) << name;
    EXPECT_TRUE(Form1->isVisible()) << name;
    Form3->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  }
  for (const auto& [name, target] : targets) {
    program.ends.clear();
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1, kEventWaitMs));
    ASSERT_TRUE(SyncWithWindowManager());
    ClickOnScreen(target());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.ends.empty(); }, kEventWaitMs)) << name;
    TakeAllHandedOn();
    EXPECT_THAT(program.ends, ElementsAre(0)) << name;
  }
}

// A close request or a click the user gave during a run and a window manager
// hands on only after it, as a busy one does, is dropped, known by the
// server's time it carries; one given after the run counts.
TEST_F(X11Test, CloseAndClicksOfARunHandedOnLateAreDropped) {
  ChooseThreeMails();
  std::optional<uint32_t> during;
  auto timing = QObject::connect(Form3->findChild<QProgressBar*>(QStringLiteral("ProgressBar1")),
                                 &QProgressBar::valueChanged, [&] {
                                   if (!during) during = WindowSystemTime();
                                 });
  Form1->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  QObject::disconnect(timing);
  ASSERT_TRUE(during.has_value());
  auto* cancel = Form1->findChild<QPushButton*>(QStringLiteral("Button2"));
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QPointF at = QRectF(cancel->rect()).center();
    QMouseEvent click(type, at, cancel->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    click.setTimestamp(*during);
    QApplication::sendEvent(cancel, &click);
  }
  CloseAsWindowManagerDoes(Form1->winId(), *during);
  TakeAllHandedOn();
  EXPECT_THAT(program.ends, ElementsAre());
  EXPECT_TRUE(Form1->isVisible());
  std::optional<uint32_t> after = WindowSystemTime();
  ASSERT_TRUE(after.has_value());
  CloseAsWindowManagerDoes(Form1->winId(), *after);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !program.ends.empty(); }, kEventWaitMs));
  EXPECT_THAT(program.ends, ElementsAre(0));
}

// A window's frame as the X server holds it, in its pixels.
std::string Described(const QRect& frame) {
  return std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + " at " +
         std::to_string(frame.x()) + "," + std::to_string(frame.y());
}

// Waits until the window manager has framed the window within the work
// area, as the X server holds both, and leaves the frame there once it has
// handled all it was told: the window is fitted when the window manager
// tells its frame, whenever that comes, and the window manager may place a
// window in more than one step. Then the control can be seen whole, once
// the form is scrolled to it as Tab does. Gives the frame.
QRect ExpectWhollyOnScreen(QWidget* window, QWidget* control) {
  std::string name = window->metaObject()->className();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window, kEventWaitMs)) << name;
  QRect area = WorkAreaOnServer();
  QRect frame;
  auto fitted = [&] {
    frame = FrameOnServer(window->winId());
    return !frame.isNull() && area.contains(frame);
  };
  // Judged once the window manager has handled all it was asked and the
  // program all it was told, as often as the program answers with new
  // requests: what the server holds before may be a step of the window
  // manager's, however long a loaded machine keeps it there.
  bool fits = false;
  for (int round = 0; round < 20; ++round) {
    QRect before = frame;
    SyncWithServer();
    if (!SyncWithWindowManager()) break;
    SyncWithServer();
    QCoreApplication::processEvents();
    fits = fitted();
    if (fits && frame == before) break;
  }
  EXPECT_FALSE(frame.isNull()) << name << " has no frame: is a window manager running?";
  // The program's own idea of the frame beside the server's: they differ
  // when a request of the program's was not taken.
  QRect own = window->frameGeometry();
  qreal ratio = window->devicePixelRatioF();
  EXPECT_TRUE(fits) << name << " frame " << Described(frame) << " on " << Described(area)
                    << "; the program holds "
                    << Described(QRect(own.topLeft() * ratio, own.size() * ratio));
  for (QWidget* up = control->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(control);
  }
  QRect shown(control->mapToGlobal(QPoint(0, 0)), control->size());
  EXPECT_EQ(control->visibleRegion().boundingRect(), control->rect()) << name << " control cut";
  EXPECT_TRUE(window->screen()->availableGeometry().contains(shown))
      << name << " control at " << shown.x() << "," << shown.y();
  return frame;
}

// make screenshots keeps the whole screen with the window on it, for the README.
void KeepScreenshot(QWidget* window, const char* name) {
  if (const char* folder = getenv("SCREENSHOT_DIR")) {
    window->screen()->grabWindow(0).save(QString::fromLocal8Bit(folder) + QLatin1Char('/') +
                                         QString::fromLatin1(name));
  }
}

// Both cores kept busy, so that the window manager frames and places the
// windows late, as on a loaded machine.
class BusyCores {
 public:
  BusyCores() {
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
      threads_.emplace_back([this] {
        unsigned long spins = 0;
        while (!stop_.load(std::memory_order_relaxed)) spins = spins * 7 + 1;
        sink_ += spins;
      });
    }
  }
  ~BusyCores() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<unsigned long> sink_{0};
  std::vector<std::thread> threads_;
};

// One start of the program: each window shown in turn, the program's own
// windows' frames as the server holds them by the window's name. (Qt centres
// its dialogs and message boxes itself, a title bar's height higher or lower
// from start to start; they are checked to fit.)
std::map<std::string, QRect> StartAndShowEveryWindow(bool keepShots) {
  std::map<std::string, QRect> frames;
  // The pictures show Qt's dialogs as a Japanese user sees them.
  QtTexts japanese;
  if (keepShots && getenv("SCREENSHOT_DIR") != nullptr) {
    InstallQtTranslation(japanese, QLocale(QStringLiteral("ja_JP")));
  }
  QtFileChooser chooser;
  MessageBoxDialogs dialogs;
  RecordedEnd program;
  Form1 = new TForm1(chooser, dialogs, program);
  Form2 = new TForm2(Form1);
  Form3 = new TForm3(Form1);
  auto shot = [keepShots](QWidget* window, const char* name) {
    if (keepShots) KeepScreenshot(window, name);
  };
  Form1->show();
  frames["main"] = ExpectWhollyOnScreen(Form1, Form1->findChild<QPushButton*>("Button1"));
  ExpectWhollyOnScreen(Form1, Form1->findChild<QPushButton*>(QStringLiteral("Button2")));
  ExpectWhollyOnScreen(Form1, Form1->findChild<QWidget*>(QStringLiteral("ComboBox1")));
  ExpectWhollyOnScreen(Form1, Form1->findChild<QWidget*>(QStringLiteral("CheckBox8")));
  // Cut in height, the window widens by the scroll bar once the window
  // manager has taken the new width.
  QScrollBar* sideways = Form1->findChild<QScrollArea*>()->horizontalScrollBar();
  EXPECT_TRUE(QTest::qWaitFor([sideways] { return !sideways->isVisible(); }, kEventWaitMs))
      << "the form scrolls sideways";
  shot(Form1, "screen-2x-main-window.png");
  Form2->show();
  Form2->LoadHelp(TEST_FIXTURES "/../../ui/help/quelta-letter.RTF");
  frames["help"] = ExpectWhollyOnScreen(Form2, Form2->findChild<QPushButton*>("Button1"));
  shot(Form2, "screen-2x-help-window.png");
  Form2->close();
  Form3->EnableClose();
  Form3->Show();
  frames["progress"] = ExpectWhollyOnScreen(Form3, Form3->findChild<QPushButton*>("Button1"));
  shot(Form3, "screen-2x-progress-window.png");
  Form3->close();
  for (auto [button, name] :
       {std::pair{"Button5", "open-dialog"}, std::pair{"Button4", "save-dialog"}}) {
    WhenModal([shot, name = std::string(name)](QWidget* modal) {
      auto* buttons = modal->findChild<QDialogButtonBox*>();
      ASSERT_NE(buttons, nullptr);
      ExpectWhollyOnScreen(modal, buttons->button(QDialogButtonBox::Cancel));
      ExpectWhollyOnScreen(modal, buttons->buttons().front());
      shot(modal, ("screen-2x-" + name + ".png").c_str());
      static_cast<QDialog*>(modal)->reject();
    });
    Form1->findChild<QPushButton*>(QString::fromLatin1(button))->click();
  }
  WhenModal([shot](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    ExpectWhollyOnScreen(box, box->button(QMessageBox::Ok));
    shot(box, "screen-2x-message-box.png");
    box->accept();
  });
  dialogs.ShowError(QString::fromUtf8("ﾌｧｲﾙ ") + QString(200, QLatin1Char('x')) +
                    QString::fromUtf8(" を作成できません.\n\nNo such file or directory"));
  // Nothing moved the main window off the area meanwhile.
  QRect area = WorkAreaOnServer();
  EXPECT_TRUE(area.contains(FrameOnServer(Form1->winId())))
      << "main frame later " << Described(FrameOnServer(Form1->winId()));
  delete Form3;
  delete Form2;
  delete Form1;
  return frames;
}

// Every window fits its screen and its Close or OK can be reached, at the
// scale factor the test runs under (ctest runs it at 1, 1.5 and 2 on a
// 1280x800 screen with a window manager), at every start of the program,
// with both cores busy, and each start gives each window the same frame.
TEST(X11Fit, EveryWindowFitsTheScreenAtEveryStart) {
  constexpr int kStarts = 20;
  BusyCores busy;
  std::map<std::string, std::set<std::string>> seen;
  for (int start = 0; start < kStarts && !::testing::Test::HasFailure(); ++start) {
    for (const auto& [name, frame] : StartAndShowEveryWindow(start == 0)) {
      seen[name].insert(Described(frame));
    }
  }
  for (const auto& [name, frames] : seen) {
    EXPECT_EQ(frames.size(), 1u) << name << " framed differently from start to start: "
                                 << ::testing::PrintToString(frames);
  }
}

// Shows a window at a place of the program's and waits until it is framed
// and placed there.
void ShowPlaced(QWidget& window) {
  window.resize(300, 200);
  window.move(400, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kEventWaitMs));
  ASSERT_TRUE(SyncWithWindowManager());
  QCoreApplication::processEvents();
}

// A window the X server holds elsewhere than the program does, as when the
// window manager left a request undone, is asked back to the program's place.
// The X server holds the window where the program has it, at its size.
void ExpectHeldAsTheProgramHasIt(const QWidget& window) {
  std::optional<QRect> held = ClientOnServerOnceSettled(window.winId());
  ASSERT_TRUE(held.has_value());
  QRect own = window.geometry();
  qreal ratio = window.devicePixelRatioF();
  EXPECT_NEAR(held->x(), own.x() * ratio, 2);
  EXPECT_NEAR(held->y(), own.y() * ratio, 2);
  EXPECT_NEAR(held->width(), own.width() * ratio, 2);
  EXPECT_NEAR(held->height(), own.height() * ratio, 2);
}

TEST(X11Fit, WindowFitsWhereTheProgramPutItThoughTheServerHeldItElsewhere) {
  QWidget window;
  ShowPlaced(window);
  if (::testing::Test::HasFatalFailure()) return;
  QRect own = window.geometry();
  ConfigureOnServer(window.winId(), QRect(20, 30, 500, 100));
  ConfirmPlace(window);
  EXPECT_EQ(window.geometry(), own);
  ExpectHeldAsTheProgramHasIt(window);
}

// Asks a window's frame of the window manager as the window is shown, when
// the program itself asks it.
class AskAtShow : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* handle = qobject_cast<QWindow*>(watched);
    if (event->type() == QEvent::Show && handle != nullptr && !asked) {
      asked = AskFrameExtents(handle->winId());
    }
    return false;
  }
  std::optional<QMargins> asked;
};

// The frame the window manager says it will give a window before mapping
// it is the frame it then gives, resizable window or not (a window of fixed
// size has no handle to resize by): the windows are fitted by it.
TEST(X11Fit, AskedFrameFitsTheFrameGiven) {
  ASSERT_TRUE(SyncWithWindowManager()) << "no window manager";
  auto sides = [](QMargins m) {
    return std::to_string(m.left()) + "," + std::to_string(m.top()) + "," +
           std::to_string(m.right()) + "," + std::to_string(m.bottom());
  };
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed size" : "resizable");
    QDialog window;
    window.resize(300, 200);
    if (fixed) window.setFixedSize(300, 200);
    window.move(400, 300);
    AskAtShow watch;
    qApp->installEventFilter(&watch);
    window.show();
    qApp->removeEventFilter(&watch);
    ASSERT_TRUE(watch.asked.has_value());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kEventWaitMs));
    ASSERT_TRUE(SyncWithWindowManager());
    QRect frame = FrameOnServer(window.winId());
    std::optional<QRect> client = ClientOnServerOnceSettled(window.winId());
    ASSERT_TRUE(client.has_value() && !frame.isNull());
    QMargins given(client->left() - frame.left(), client->top() - frame.top(),
                   frame.right() - client->right(), frame.bottom() - client->bottom());
    EXPECT_EQ(sides(given), sides(*watch.asked));
  }
}

// Keeps the program from hearing where the window system holds its windows,
// as when a window manager leaves a request undone and says nothing.
class UntoldOfGeometry : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    bool geometry = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    return geometry && event->spontaneous() && qobject_cast<QWindow*>(watched) != nullptr;
  }
};

// Resizes a placed window, and has the window manager undo it without a
// word: a request it takes after the program's, before the program runs
// again.
constexpr QSize kResized(360, 240);

void ResizeUndone(QWidget& window) {
  std::optional<QRect> before = ClientOnServerOnceSettled(window.winId());
  ASSERT_TRUE(before.has_value());
  window.resize(kResized);
  SyncWithServer();
  ConfigureOnServer(window.winId(), *before);
  ASSERT_TRUE(SyncWithWindowManager());
}

// The program's own resize of a placed window, left undone by the window
// manager without a word, is asked again once the window manager has
// handled it.
TEST(X11Fit, LaterResizeLeftUndoneFitsWhenAskedAgain) {
  QWidget window;
  ShowPlaced(window);
  if (::testing::Test::HasFatalFailure()) return;
  UntoldOfGeometry untold;
  qApp->installEventFilter(&untold);
  ResizeUndone(window);
  QCoreApplication::processEvents();
  qApp->removeEventFilter(&untold);
  EXPECT_EQ(window.size(), kResized);
  ExpectHeldAsTheProgramHasIt(window);
}

// Keeps every word on a window's geometry from the widget: the window
// system's and the program's own.
class WidgetUntoldOfGeometry : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::Move || event->type() == QEvent::Resize;
  }
};

// Qt keeps the size the window system last told beside the widget's own,
// and moves a window with that size: where a window manager undid a resize
// and the widget was not told, as a message box resizing itself while the
// window manager is busy may leave it, the place is asked again with the
// widget's size, not the one the window manager left.
TEST(X11Fit, PlaceAskedAgainFitsTheWidgetsOwnSize) {
  QWidget window;
  ShowPlaced(window);
  if (::testing::Test::HasFatalFailure()) return;
  QSize left = window.size();
  WidgetUntoldOfGeometry untold;
  qApp->installEventFilter(&untold);
  ResizeUndone(window);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowHandle()->size() == left; }, kEventWaitMs))
      << "Qt was not told the size the window manager left";
  qApp->removeEventFilter(&untold);
  ASSERT_EQ(window.size(), kResized);
  ConfirmPlace(window);
  ExpectHeldAsTheProgramHasIt(window);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication application(argc, argv);
  SetApplicationIdentity();
  QApplication::setQuitOnLastWindowClosed(false);
  KeepWindowsOnScreen();
  UseTheScreensColormap();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
