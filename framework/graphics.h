// Graphics: the OpenGL 2D driver, display modes, graphics in a window, on a canvas or full
// screen, the flip, graphics and desktop sizes, the 2D viewport, and 2D drawing of pixmaps and
// bitmap-font text over the 3D picture. The extension loader is initialised each time graphics
// open. A depth of 0 asks for a window; any other depth for full screen at that depth. At exit
// the current graphics close, which gives the desktop its own display mode back.
#pragma once

#include <memory>
#include <string>

#include "framework/pixmap.h"
#include "framework/runtime.h"

enum GraphicsFlags : int {
  GRAPHICS_BACKBUFFER = 2,
  GRAPHICS_ALPHABUFFER = 4,
  GRAPHICS_DEPTHBUFFER = 8,
  GRAPHICS_STENCILBUFFER = 16,
  GRAPHICS_ACCUMBUFFER = 32,
};

class TGraphicsDriver : public Object {
 public:
  virtual std::string Name() const = 0;
};
using TGraphicsDriverPtr = std::shared_ptr<TGraphicsDriver>;

class GraphicsSurface;
// Graphics: an OpenGL context with something to show it on (a window or a canvas).
class TGraphics : public Object {
 public:
  TGraphics(std::unique_ptr<GraphicsSurface> surface, int depth, int rate, int flags);
  ~TGraphics() override;
  GraphicsSurface* Surface() const { return surface_.get(); }
  void Close();
  int depth, rate, flags;

 private:
  std::unique_ptr<GraphicsSurface> surface_;
};
using TGraphicsPtr = std::shared_ptr<TGraphics>;

TGraphicsDriverPtr GetGL2DDriver();
// Makes driver the graphics driver; default_flags serve graphics opened without flags of their own.
void SetGraphicsDriver(const TGraphicsDriverPtr& driver, int default_flags = GRAPHICS_BACKBUFFER);
TGraphicsDriverPtr GetGraphicsDriver();

// Display modes of the main display, in the driver's order. A rate the system does not know is
// reported as 60.
int CountGraphicsModes();
bool GetGraphicsMode(int index, int& width, int& height, int& depth, int& rate);

// Opens graphics and makes them current. flags -1 take the driver's default flags. No object
// when the graphics cannot be opened.
TGraphicsPtr CreateGraphics(int width, int height, int depth = 0, int rate = 60, int flags = -1);
void SetCurrentGraphics(const TGraphicsPtr& graphics);  // makes its GL context current
TGraphicsPtr CurrentGraphics();
void CloseGraphics(const TGraphicsPtr& graphics);
void CloseCurrentGraphics();
// Shows the back buffer. sync 0 presents at once (swap interval 0); any other value waits for
// the vertical retrace (swap interval 1).
void FlipGraphics(int sync = -1);
int GetGraphicsWidth();   // of the current graphics; 0 without
int GetGraphicsHeight();
int GetGraphicsDepth();
int GetGraphicsRate();

int GetDesktopWidth();
int GetDesktopHeight();
int GetDesktopDepth();
int GetDesktopRate();

// The 2D viewport, in pixels from the top left of the current graphics; drawing is clipped to
// it. Opening graphics resets it to the whole graphics.
void Set2DViewport(int x, int y, int width, int height);
void Get2DViewport(int& x, int& y, int& width, int& height);

// Draws the pixmap with its top left corner at (x, y) in the current projection and modelview
// (one unit per pixel, y down, as the 2D bracket sets them), alpha-blended. GL state is restored.
void DrawPixmap2D(const TPixmapPtr& pixmap, float x, float y);
// Draws text with the 8 x 16 bitmap font at (x, y) pixels from the top left of the graphics, in
// the current colour; sets its own 2D placement for the call and restores the GL state.
void GLDrawText(const std::string& text, int x, int y);

// The window of the current graphics (none for canvas graphics or without graphics), and its icon.
TGraphicsPtr GetActiveWindow();
void SetWindowIcon(const TGraphicsPtr& window, const TPixmapPtr& icon);
