// SPDX-License-Identifier: MIT
#include "ui/held_input.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "ui/server_time.h"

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

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// What the user gave during a run and was handed on only after it: clicks
// and keys, known by the X server's time they carry, and close requests (the
// close box clicked), whose time the window manager sends with them (ICCCM
// WM_DELETE_WINDOW). A busy window manager hands them on late, and Qt keeps
// those it held back during a run until events next come in, which may be
// after the next run: so every finished run counts, for the program's life.
class LateInputDropper : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit LateInputDropper(xcb_connection_t* connection)
      : QObject(QCoreApplication::instance()),
        protocols_(Atom(connection, "WM_PROTOCOLS")),
        deleteWindow_(Atom(connection, "WM_DELETE_WINDOW")) {
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  void Ran(uint32_t from, uint32_t to) { runs_.push_back({from, to}); }

  bool eventFilter(QObject*, QEvent* event) override {
    return IsUserInput(event->type()) &&
           MadeInARun(uint32_t(static_cast<QInputEvent*>(event)->timestamp()));
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    auto* request = static_cast<xcb_client_message_event_t*>(message);
    return request->format == 32 && request->type == protocols_ &&
           request->data.data32[0] == deleteWindow_ && MadeInARun(request->data.data32[1]);
  }

 private:
  struct Span {
    uint32_t from, to;
  };

  bool MadeInARun(uint32_t time) const {
    return std::any_of(runs_.begin(), runs_.end(),
                       [time](const Span& run) { return TimeWithin(time, run.from, run.to); });
  }

  const xcb_atom_t protocols_;
  const xcb_atom_t deleteWindow_;
  std::vector<Span> runs_;
};

LateInputDropper* LateInput() {
  static LateInputDropper* dropper = nullptr;
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (dropper == nullptr && x11 != nullptr && x11->connection() != nullptr) {
    dropper = new LateInputDropper(x11->connection());
  }
  return dropper;
}

// The run's start and end on the X server's clock, for the dropper. During
// the run its own windows decide what they take (a message box of the run
// takes clicks).
class HeldRun {
 public:
  HeldRun() : dropper_(LateInput()), from_(WindowSystemTime()) {}
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;
  ~HeldRun() {
    std::optional<uint32_t> to = WindowSystemTime();
    if (dropper_ != nullptr && from_ && to) dropper_->Ran(*from_, *to);
  }

 private:
  LateInputDropper* dropper_;
  std::optional<uint32_t> from_;
};

}  // namespace

void RunHoldingInput(const std::function<void()>& work) {
  DropQueuedInput drop;
  HeldRun run;
  work();
}
