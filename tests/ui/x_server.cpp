// SPDX-License-Identifier: MIT
#include "tests/ui/x_server.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Queries and drives the X server over the xcb connection Qt already holds, so a QGuiApplication
// on the xcb platform must exist before any call that uses it. Queries block until their reply
// arrives, and each reply is freed here once its values are copied out. Requests that bring no
// reply are flushed explicitly, since they could otherwise stay in the client's buffer. Screen
// pixels take another route: they are parsed from the output of the xwd program.
xcb_connection_t* Connection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root; }

// The 0 passed for only_if_exists makes the server create a missing atom, so XCB_ATOM_NONE comes
// back only when the request fails. Each call costs a round trip.
xcb_atom_t Atom(const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      Connection(),
      xcb_intern_atom(Connection(), 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// Reads at most 64 values. A property that is missing or of another type gives an empty vector,
// the same as a failed request.
std::vector<uint32_t> Cardinals(xcb_window_t window, const char* name) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      Connection(), xcb_get_property(Connection(), 0, window, Atom(name), XCB_ATOM_CARDINAL, 0, 64),
      nullptr);
  std::vector<uint32_t> values;
  if (reply != nullptr && reply->format == 32) {
    auto* data = static_cast<uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 16 bytes make 4 values.
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

}  // namespace

// The window manager frames a window by making it the child of a window of
// its own, a child of the root window.
QRect FrameOnServer(WId id) {
  auto window = static_cast<xcb_window_t>(id);
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      Connection(), xcb_get_window_attributes(Connection(), window), nullptr);
  // Viewable means that the window and all its ancestors are mapped, so a window hidden through
  // its parent gives an empty rectangle too.
  bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  xcb_window_t frame = window;
  // Climbs until the parent is the root, because a window manager may nest several windows. The
  // condition does not change inside the loop; only the break or a failed query ends it.
  while (viewable) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), frame), nullptr);
    if (tree == nullptr) return {};
    xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == Root()) break;
    frame = parent;
  }
  // If the climb never moved, the window is itself a child of the root and has no frame.
  if (!viewable || frame == window) return {};
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(Connection(), xcb_get_geometry(Connection(), frame), nullptr);
  if (geometry == nullptr) return {};
  int border = geometry->border_width;
  // X leaves the border out of width and height but puts x and y at its outer corner: 800 wide
  // with a border of 1 gives 802.
  QRect outer(geometry->x, geometry->y, geometry->width + 2 * border,
              geometry->height + 2 * border);
  std::free(geometry);
  return outer;
}

QRect WorkAreaOnServer() {
  std::vector<uint32_t> area = Cardinals(Root(), "_NET_WORKAREA");
  // The property holds four numbers per desktop, so these are the first desktop's.
  if (area.size() < 4) return {};
  return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

// The probe is never mapped; the window manager answers by setting a property on it. One that
// handles its events in order has by then dealt with what was sent before. Returns false if no
// answer comes within kEventWaitMs.
bool SyncWithWindowManager() {
  xcb_connection_t* connection = Connection();
  xcb_window_t probe = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, Root(), 0, 0, 10, 10, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = probe;
  request.type = Atom("_NET_REQUEST_FRAME_EXTENTS");
  // With these masks the event on the root reaches the client that redirects its children, which
  // is the window manager.
  xcb_send_event(connection, 0, Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(connection);
  bool answered = QTest::qWaitFor(
      [probe] { return Cardinals(probe, "_NET_FRAME_EXTENTS").size() == 4; }, kEventWaitMs);
  xcb_destroy_window(connection, probe);
  xcb_flush(connection);
  return answered;
}

// The focus itself is discarded. The server handles a connection's requests in order, so the reply
// shows that the earlier ones are done, though not that a window manager has reacted.
void SyncWithServer() {
  std::free(xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr));
}

void ConfigureOnServer(WId window, QRect place) {
  // The values must follow the order of the mask bits, lowest first. A negative x or y wraps to
  // unsigned here and is read back as signed by the server.
  const uint32_t values[] = {uint32_t(place.x()), uint32_t(place.y()), uint32_t(place.width()),
                             uint32_t(place.height())};
  xcb_configure_window(Connection(), static_cast<xcb_window_t>(window),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  xcb_flush(Connection());
}

// What a window manager sends when the user clicks the close box (ICCCM
// WM_DELETE_WINDOW), so that no window manager need run.
void CloseAsWindowManagerDoes(WId window, unsigned time) {
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = static_cast<xcb_window_t>(window);
  request.type = Atom("WM_PROTOCOLS");
  request.data.data32[0] = Atom("WM_DELETE_WINDOW");
  request.data.data32[1] = time;
  // With an empty event mask the server delivers the event to the client that created the window.
  xcb_send_event(Connection(), 0, request.window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(Connection());
}

bool HasTheScreensColormap(WId window) {
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      Connection(), xcb_get_window_attributes(Connection(), static_cast<xcb_window_t>(window)),
      nullptr);
  bool same = attributes != nullptr &&
              attributes->colormap ==
                  xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->default_colormap;
  std::free(attributes);
  return same;
}

// The XWD file: a header of 25 big-endian 32-bit fields, the window's name,
// the colormap's entries of 12 bytes each, then the pixels row by row.
QImage ScreenAsXwdReadsIt(const QRect& area) {
  if (QStandardPaths::findExecutable(QStringLiteral("xwd")).isEmpty()) return {};
  QProcess xwd;
  xwd.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
  xwd.waitForFinished();
  QByteArray file = xwd.readAllStandardOutput();
  // 25 fields of 4 bytes make 100, so the fields read below are in range. This also catches an xwd
  // that failed or wrote nothing.
  if (file.size() < 100) return {};
  auto field = [&file](int index) { return qFromBigEndian<quint32>(file.constData() + 4 * index); };
  const quint32 headerSize = field(0), width = field(4), height = field(5),
                lsbFirst = field(7) == 0, bytesPerPixel = field(11) / 8, bytesPerLine = field(12),
                colors = field(19);
  // A header of 112 bytes and 256 colors put the first pixel at 112 + 3072 = 3184.
  const qsizetype pixels = qsizetype(headerSize) + qsizetype(colors) * 12;
  // Depths stored in 16 bits or fewer are refused, as the pixel is later taken as 8 bits per
  // channel.
  if (bytesPerPixel < 3 || file.size() < pixels + qsizetype(bytesPerLine) * height) return {};
  QImage image(area.size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      int atX = area.x() + x, atY = area.y() + y;
      // Points of the area beyond the screen keep the black fill.
      if (atX < 0 || atY < 0 || quint32(atX) >= width || quint32(atY) >= height) continue;
      const auto* bytes = reinterpret_cast<const uchar*>(file.constData()) + pixels +
                          qsizetype(atY) * bytesPerLine + qsizetype(atX) * bytesPerPixel;
      quint32 pixel = 0;
      for (quint32 i = 0; i < bytesPerPixel; ++i) {
        // Builds the value from its lowest byte up: 11 22 33 00 in hex becomes 0x332211 when the
        // lowest byte comes first, and 00 33 22 11 gives the same in the other order.
        pixel |= quint32(bytes[lsbFirst ? i : bytesPerPixel - 1 - i]) << (8 * i);
      }
      image.setPixel(x, y, 0xff000000u | (pixel & 0xffffffu));
    }
  }
  return image;
}
