// SPDX-License-Identifier: MIT
#include "ui/screen_fit.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// The window manager's frame, as far as the window system has told it.
QMargins FrameMargins(const QWidget& window) {
  QWindow* handle = window.windowHandle();
  QMargins margins = handle != nullptr ? handle->frameMargins() : QMargins();
  bool sane =
      margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0;
  return sane ? margins : QMargins();
}

// A window not yet framed gets the frame the window manager gave the others.
QMargins ExpectedFrameMargins(const QWidget& window) {
  QMargins own = FrameMargins(window);
  if (!own.isNull()) return own;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other != &window && other->isVisible() && !FrameMargins(*other).isNull()) {
      return FrameMargins(*other);
    }
  }
  return own;
}

bool IsFramedWindow(const QWidget& widget) {
  Qt::WindowType type = widget.windowType();
  return widget.isWindow() && (type == Qt::Window || type == Qt::Dialog);
}

// The property that holds when a window was last shown, and how long after
// that the window manager may still frame and place it.
constexpr char kShownAt[] = "screenFitShownAt";
constexpr qint64 kSettlingMilliseconds = 1500;

qint64 Now() { return QDateTime::currentMSecsSinceEpoch(); }

// The widget a native window shows, if it is a framed top-level window.
QWidget* FramedWindowOf(QObject* object) {
  auto* handle = qobject_cast<QWindow*>(object);
  if (handle == nullptr) return nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->windowHandle() == handle) return IsFramedWindow(*window) ? window : nullptr;
  }
  return nullptr;
}

// Fits a window when its native window is about to be mapped, after the
// widget has sized itself for the show (a message box does, in its own show
// event), and again once the window manager has told its frame, which may
// push it off the area.
class ShowWatcher : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        if (QWidget* window = FramedWindowOf(watched)) {
          FitOnScreen(*window);
          window->setProperty(kShownAt, Now());
        }
        break;
      case QEvent::Expose:
        if (QWidget* window = FramedWindowOf(watched)) FitWhileSettling(*window);
        break;
      case QEvent::Move:
      case QEvent::Resize:
        if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow()) {
          FitWhileSettling(*window);
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // The window manager frames and places a window in steps after it is
  // mapped; each may push it off the area. A busy machine may take longer
  // than the settling time: a frame larger than the area is fitted whenever
  // it is seen, since no user can have made it so.
  static void FitWhileSettling(QWidget& window) {
    QVariant shown = window.property(kShownAt);
    if (!shown.isValid() || FrameMargins(window).isNull()) return;
    bool settling = Now() - shown.toLongLong() <= kSettlingMilliseconds;
    if (settling || !FitsTheArea(window)) FitOnScreen(window);
  }

  static bool FitsTheArea(const QWidget& window) {
    QScreen* screen = window.screen();
    if (screen == nullptr) return true;
    QSize framed = window.size().grownBy(FrameMargins(window));
    return screen->availableGeometry().size().expandedTo(framed) ==
           screen->availableGeometry().size();
  }
};

}  // namespace

void FitOnScreen(QWidget& window) {
  QScreen* screen = window.screen();
  if (screen == nullptr) return;
  QRect area = screen->availableGeometry();
  QMargins margins = ExpectedFrameMargins(window);
  QSize room = area.size().shrunkBy(margins);
  window.setMinimumSize(window.minimumSize().boundedTo(room));
  window.resize(window.size().boundedTo(room));
  // The frame's top left corner stays on the area, so that its title bar can
  // be reached.
  QRect frame(window.pos(), window.size().grownBy(margins));
  int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
  int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
  if (x != frame.left() || y != frame.top()) {
    window.move(window.pos() + QPoint(x - frame.left(), y - frame.top()));
  }
}

void KeepWindowsOnScreen() {
  static ShowWatcher* watcher = nullptr;
  if (watcher != nullptr) return;
  watcher = new ShowWatcher(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(watcher);
}
