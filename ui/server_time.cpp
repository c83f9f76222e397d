// SPDX-License-Identifier: MIT
#include "ui/server_time.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace {

struct Disconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// A connection and a window of the clock's own. Qt reads every event of
// its connection on a thread of its own, so the answer could not be waited
// for there.
struct Clock {
  std::unique_ptr<xcb_connection_t, Disconnect> connection;
  xcb_window_t window = XCB_NONE;
};

Clock* OpenClock() {
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
  auto clock = std::make_unique<Clock>();
  clock->connection.reset(xcb_connect(nullptr, nullptr));
  xcb_connection_t* connection = clock->connection.get();
  if (xcb_connection_has_error(connection) != 0) return nullptr;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  clock->window = xcb_generate_id(connection);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, clock->window, screen->root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  return clock.release();
}

}  // namespace

// The server stamps each property change with its time: appending nothing
// to a property of the clock's window changes nothing but tells the time.
std::optional<uint32_t> WindowSystemTime() {
  static std::unique_ptr<Clock> clock(OpenClock());
  if (clock == nullptr) return std::nullopt;
  xcb_connection_t* connection = clock->connection.get();
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, clock->window, XCB_ATOM_WM_NAME,
                      XCB_ATOM_STRING, 8, 0, nullptr);
  xcb_flush(connection);
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    bool told = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
    uint32_t time = told ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
    std::free(event);
    if (told) return time;
  }
  return std::nullopt;
}

bool TimeWithin(uint32_t time, uint32_t from, uint32_t to) {
  return time != 0 && uint32_t(time - from) <= uint32_t(to - from);
}
