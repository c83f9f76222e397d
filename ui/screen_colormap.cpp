// SPDX-License-Identifier: MIT
#include "ui/screen_colormap.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <cstdlib>

namespace {

xcb_connection_t* Connection() {
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Qt makes a colormap of its own for the windows it makes. Screenshot tools
// that read the screen window by window, each with its colormap (xwd, and so
// the pictures users send), then take a popup such as a combo's list as part
// of the window under it, which it hides, and show it black. With the
// screen's own colormap, the same colours, they read it from the screen.
void GiveScreensColormap(xcb_connection_t* connection, xcb_window_t window) {
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, window), nullptr);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  if (attributes != nullptr && geometry != nullptr) {
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
         screen.rem > 0; xcb_screen_next(&screen)) {
      if (screen.data->root == geometry->root && screen.data->root_visual == attributes->visual) {
        const uint32_t colormap = screen.data->default_colormap;
        xcb_change_window_attributes(connection, window, XCB_CW_COLORMAP, &colormap);
      }
    }
  }
  std::free(attributes);
  std::free(geometry);
}

class ColormapGiver : public QObject {
 public:
  ColormapGiver() : QObject(QCoreApplication::instance()) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceCreated) {
      auto* window = qobject_cast<QWindow*>(watched);
      xcb_connection_t* connection = Connection();
      if (window != nullptr && connection != nullptr) {
        GiveScreensColormap(connection, static_cast<xcb_window_t>(window->winId()));
      }
    }
    return false;
  }
};

}  // namespace

void UseTheScreensColormap() {
  static ColormapGiver* giver = nullptr;
  if (giver != nullptr || QCoreApplication::instance() == nullptr) return;
  giver = new ColormapGiver;
  QCoreApplication::instance()->installEventFilter(giver);
}
