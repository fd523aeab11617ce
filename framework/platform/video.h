// The seam between the graphics module and the libraries that give it windows and contexts:
// one GraphicsSurface per window or canvas, and the display queries of the video layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/pixmap.h"

class GraphicsSurface {
 public:
  virtual ~GraphicsSurface() = default;
  virtual bool MakeCurrent() = 0;
  virtual void Swap(int interval) = 0;  // swap interval 0 or 1
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool IsWindow() const { return false; }  // a window of its own, not a canvas
  virtual void SetIcon(const TPixmapPtr&) {}
  virtual void WarpPointer(int, int) {}
};

struct DisplayMode {
  int width, height, depth, rate;
};

// The video layer (one implementation, over SDL).
std::vector<DisplayMode> VideoDisplayModes();
DisplayMode VideoDesktopMode();
// A window with a GL context: full screen when depth is not 0. Null when it cannot be opened.
std::unique_ptr<GraphicsSurface> OpenVideoWindow(int width, int height, int depth, int rate, int flags,
                                                 const std::string& title);

// Moves the pointer within the current graphics.
void WarpPointer(int x, int y);
