// SPDX-License-Identifier: MIT
#include "ui/frame_extents.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

xcb_connection_t* Connection() {
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

std::vector<uint32_t> PropertyValues(xcb_connection_t* connection, xcb_window_t window,
                                     xcb_atom_t property, xcb_atom_t type) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr);
  std::vector<uint32_t> values;
  if (reply != nullptr && reply->format == 32) {
    auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

bool Supports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request) {
  std::vector<uint32_t> supported =
      PropertyValues(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
  return std::find(supported.begin(), supported.end(), request) != supported.end();
}

}  // namespace

// The request of the window managers' shared conventions (EWMH): a client message
// to the root window naming the window; the answer is the window's
// _NET_FRAME_EXTENTS. The server is asked directly, not through Qt's events,
// so nothing else of the program runs meanwhile.
std::optional<QMargins> AskFrameExtents(WId window) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return std::nullopt;
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  if (!Supports(connection, root, request)) return std::nullopt;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window);
  message.type = request;
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
  // A window manager that says it answers does so at once, unless it hangs.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < giveUp) {
    std::vector<uint32_t> sides =
        PropertyValues(connection, message.window, extents, XCB_ATOM_CARDINAL);
    if (sides.size() == 4) {
      return QMargins(int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

// The window manager answers requests in their order: once it has answered
// one about a window made for the purpose, it has handled all sent before.
std::optional<QRect> ClientOnServerOnceSettled(WId window) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return std::nullopt;
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_window_t probe = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  bool settled = AskFrameExtents(probe).has_value();
  xcb_destroy_window(connection, probe);
  auto client = static_cast<xcb_window_t>(window);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, client), nullptr);
  xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, client, root, 0, 0), nullptr);
  std::optional<QRect> held;
  if (settled && geometry != nullptr && place != nullptr) {
    held = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
  }
  std::free(geometry);
  std::free(place);
  return held;
}
