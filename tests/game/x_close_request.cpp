// See x_close_request.h. Kept apart from the tests: Xlib's macros clash with the test headers.
#include "x_close_request.h"

#include <X11/Xlib.h>

bool SendCloseRequest(const std::string& display, const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = std::stoul(window);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, e.xclient.window, False, NoEventMask, &e) != 0;
  XCloseDisplay(d);
  return sent;
}
