// Asks an X window to close as a window manager's close box does, for the windowed runs that
// have no window manager.
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to the window (its decimal id) on the display; false when the display
// does not open or the message cannot be sent.
bool SendCloseRequest(const std::string& display, const std::string& window);
