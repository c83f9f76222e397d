// SPDX-License-Identifier: MIT
#include "ui/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "ui/frame_extents.h"

namespace {

// The window manager's frame, as far as the window system has told it.
QMargins FrameMargins(const QWidget& window) {
  QWindow* handle = window.windowHandle();
  QMargins margins = handle != nullptr ? handle->frameMargins() : QMargins();
  bool sane =
      margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0;
  return sane ? margins : QMargins();
}

// The frame a window manager gives a window, before it has: asked of the
// window manager, else the frame it gave the others. Kept on the window, in
// Qt's pixels, each side rounded up.
constexpr char kAskedFrame[] = "screenFitAskedFrame";

QMargins ExpectedFrameMargins(QWidget& window) {
  QMargins own = FrameMargins(window);
  if (!own.isNull()) return own;
  if (QVariant asked = window.property(kAskedFrame); asked.isValid()) {
    return asked.value<QMargins>();
  }
  if (std::optional<QMargins> sides = AskFrameExtents(window.internalWinId())) {
    qreal ratio = window.devicePixelRatioF();
    auto up = [ratio](int side) { return int(std::ceil(side / ratio)); };
    QMargins asked(up(sides->left()), up(sides->top()), up(sides->right()), up(sides->bottom()));
    window.setProperty(kAskedFrame, QVariant::fromValue(asked));
    return asked;
  }
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other != &window && other->isVisible() && !FrameMargins(*other).isNull()) {
      return FrameMargins(*other);
    }
  }
  return own;
}

// The screen's free area, less a pixel or two on each side where Qt's pixels
// are not the screen's: there Qt rounds the area, each side of the frame and
// the window to whole pixels of its own, each on its own, and together they
// may come out larger or further out on the screen than they add up to here.
QRect UsableArea(const QWidget& window) {
  QScreen* screen = window.screen();
  if (screen == nullptr) return {};
  int rounding = window.devicePixelRatioF() == 1.0 ? 0 : 2;
  return screen->availableGeometry().marginsRemoved(QMargins(1, 1, 1, 1) * rounding);
}

bool IsFramedWindow(const QWidget& widget) {
  Qt::WindowType type = widget.windowType();
  return widget.isWindow() && (type == Qt::Window || type == Qt::Dialog);
}

// The widget a native window shows, if it is a framed top-level window.
QWidget* FramedWindowOf(QObject* object) {
  auto* handle = qobject_cast<QWindow*>(object);
  if (handle == nullptr) return nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->windowHandle() == handle) return IsFramedWindow(*window) ? window : nullptr;
  }
  return nullptr;
}

// The frame to reckon with: the one the window manager said it would give,
// rounded up, else the one Qt has read, else the others' (see above).
QMargins Margins(QWidget& window) {
  QVariant asked = window.property(kAskedFrame);
  return asked.isValid() ? asked.value<QMargins>() : ExpectedFrameMargins(window);
}

// The window's size within the room the area leaves its frame, and the
// frame's top left corner at the point nearest to the one asked for where
// the whole frame lies on the area, so that its title bar can be reached.
// Gives that corner.
QPoint FitAt(QWidget& window, QPoint corner) {
  QRect area = UsableArea(window);
  if (area.isNull()) return corner;
  QMargins margins = Margins(window);
  QSize room = area.size().shrunkBy(margins);
  window.setMinimumSize(window.minimumSize().boundedTo(room));
  window.resize(window.size().boundedTo(room));
  QSize frame = window.size().grownBy(margins);
  QPoint fitted(std::max(area.left(), std::min(corner.x(), area.right() + 1 - frame.width())),
                std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - frame.height())));
  if (fitted != window.pos()) window.move(fitted);
  return fitted;
}

// Where a window is to go: the corner of its frame fitted when it was shown,
// then wherever the window system last told it was within reach. While a
// window is being placed, until the window system, on its own, tells the
// window is there and shown, what it tells of the window's place may be a
// step of the window manager's (the window at the screen's corner,
// unframed), and what the program itself set is not yet done; a busy window
// manager may even tell such a step late.
constexpr char kPlace[] = "screenFitPlace";
constexpr char kPlacing[] = "screenFitPlacing";
// A check of the place the X server holds is due, or under way.
constexpr char kConfirming[] = "screenFitConfirming";

// A frame larger than the area, or whose title bar is above or left of it:
// no user can have made it so, and the title bar must stay in reach.
bool FrameOutOfReach(QWidget& window) {
  QRect area = UsableArea(window);
  QSize framed = window.size().grownBy(Margins(window));
  return framed.width() > area.width() || framed.height() > area.height() ||
         window.pos().x() < area.left() || window.pos().y() < area.top();
}

// Within the pixels that rounding between Qt's and the screen's may take.
bool HeldAsAsked(const QRect& held, const QRect& own, qreal ratio) {
  int slack = int(std::ceil(ratio)) + 1;
  QRect asked(QPoint(int(std::lround(own.x() * ratio)), int(std::lround(own.y() * ratio))),
              own.size() * ratio);
  return std::abs(held.x() - asked.x()) <= slack && std::abs(held.y() - asked.y()) <= slack &&
         std::abs(held.width() - asked.width()) <= slack &&
         std::abs(held.height() - asked.height()) <= slack;
}

// Each time the window system tells something of a shown window's frame or
// place: fitted at its place while being placed; after, fitted again at its
// last place within reach only when out of reach, and else left where the
// user moved it. told: the window system's own word on the window's
// place, not the program's.
void Refit(QWidget& window, bool told) {
  if (!window.isVisible() || FrameMargins(window).isNull()) return;
  bool placing = window.property(kPlacing).toBool();
  if (placing || FrameOutOfReach(window)) {
    QPoint corner = FitAt(window, window.property(kPlace).toPoint());
    window.setProperty(kPlace, corner);
    bool shown = window.windowHandle() != nullptr && window.windowHandle()->isExposed();
    if (placing && told && shown && corner == window.pos()) {
      window.setProperty(kPlacing, false);
      ConfirmPlace(window);
    }
  } else if (told) {
    window.setProperty(kPlace, window.pos());
  }
}

// The program's own move or resize of a placed window (a message box sizes
// itself again after it is shown) is checked too, once the event loop has
// sent it: a busy window manager may leave it undone as well, and nothing
// would tell the program so.
void ConfirmLater(QWidget& window) {
  if (window.property(kPlacing).toBool() || !window.property(kPlace).isValid() ||
      window.property(kConfirming).toBool()) {
    return;
  }
  window.setProperty(kConfirming, true);
  QTimer::singleShot(0, &window, [&window] {
    window.setProperty(kConfirming, false);
    if (window.isVisible()) ConfirmPlace(window);
  });
}

// Fits a window when its native window is about to be mapped, after the
// widget has sized itself for the show (a message box does, in its own show
// event), and again at each word from the window system on its frame or
// place, which may come at any time after.
class ShowWatcher : public QObject {
 public:
  ShowWatcher() : QObject(QCoreApplication::instance()) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        if (QWidget* window = FramedWindowOf(watched)) {
          window->setProperty(kPlace, FitAt(*window, window->pos()));
          window->setProperty(kPlacing, true);
        }
        break;
      case QEvent::Expose:
        if (QWidget* window = FramedWindowOf(watched)) Refit(*window, event->spontaneous());
        break;
      case QEvent::Move:
      case QEvent::Resize:
        if (auto* window = qobject_cast<QWidget*>(watched); window && IsFramedWindow(*window)) {
          Refit(*window, event->spontaneous());
          if (!event->spontaneous()) ConfirmLater(*window);
        }
        break;
      default:
        break;
    }
    return false;
  }
};

}  // namespace

void FitOnScreen(QWidget& window) { FitAt(window, window.pos()); }

// A window manager busy framing a window may leave a request undone, and Qt
// sends none for the geometry it believes the window has: so a step aside
// and back. Each step asks the widget's place and size of the native window
// itself: a widget's move sends the size Qt last heard from the window
// system, which may be the one the window manager left.
// Its own steps are not checked again.
void ConfirmPlace(QWidget& window) {
  bool confirming = window.property(kConfirming).toBool();
  window.setProperty(kConfirming, true);
  for (int tries = 0; tries < 3; ++tries) {
    std::optional<QRect> held = ClientOnServerOnceSettled(window.internalWinId());
    if (!held || HeldAsAsked(*held, window.geometry(), window.devicePixelRatioF())) break;
    QRect own = window.geometry();
    window.windowHandle()->setGeometry(own.translated(1, 0));
    window.windowHandle()->setGeometry(own);
  }
  window.setProperty(kConfirming, confirming);
}

void KeepWindowsOnScreen() {
  static ShowWatcher* watcher = nullptr;
  if (watcher != nullptr) return;
  watcher = new ShowWatcher;
  QCoreApplication::instance()->installEventFilter(watcher);
}
