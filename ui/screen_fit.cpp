// SPDX-License-Identifier: MIT
#include "ui/screen_fit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

void FitOnScreen(QWidget& window) {
  QScreen* screen = window.screen();
  if (screen == nullptr) return;
  QRect area = screen->availableGeometry();
  QRect frame = window.frameGeometry();
  if (area.contains(frame)) return;
  // The frame's top left corner stays on the area even when the window is
  // larger than it, so that its title bar can be reached.
  int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
  int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
  window.move(window.pos() + QPoint(x - frame.left(), y - frame.top()));
}

namespace {

class ShowWatcher : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) FitOnScreen(*static_cast<QWidget*>(watched));
    return false;
  }
};

}  // namespace

void KeepOnScreen(QWidget& window) { window.installEventFilter(new ShowWatcher(&window)); }
