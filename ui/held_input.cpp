// SPDX-License-Identifier: MIT
#include "ui/held_input.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

class InputDropper : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override { return IsUserInput(event->type()); }
};

// At the end of the work, also when it throws, the input queued during it is
// delivered to a filter that drops it. What the window system has queued is
// exactly what came before this point, whatever clock its events carry.
class DropQueuedInput {
 public:
  DropQueuedInput() = default;
  DropQueuedInput(const DropQueuedInput&) = delete;
  DropQueuedInput& operator=(const DropQueuedInput&) = delete;
  ~DropQueuedInput() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    InputDropper dropper;
    application->installEventFilter(&dropper);
    QCoreApplication::processEvents();
    application->removeEventFilter(&dropper);
  }
};

}  // namespace

void RunHoldingInput(const std::function<void()>& work) {
  DropQueuedInput drop;
  work();
}
