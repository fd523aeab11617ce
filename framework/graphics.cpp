// The graphics module: driver, modes, graphics objects, flip, 2D viewport and 2D drawing.
#include "framework/graphics.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>

#include "framework/platform/overlay_font.h"
#include "framework/platform/video.h"

namespace {

// The only driver this module defines; it carries nothing but its name, and GetGL2DDriver hands
// out one shared instance of it.
class GL2DDriver : public TGraphicsDriver {
 public:
  std::string Name() const override { return "OpenGL"; }
};

// Module-wide state shared by every function here: the chosen driver and its default flags, the
// current graphics, and the 2D viewport in pixels from the top left, which SetCurrentGraphics
// resets and ApplyViewport turns into GL's bottom-left coordinates.
struct GraphicsState {
  TGraphicsDriverPtr driver;
  int default_flags = GRAPHICS_BACKBUFFER;
  TGraphicsPtr current;
  int vx = 0, vy = 0, vw = 0, vh = 0;  // 2D viewport
};

// Allocated once and never deleted, so the state is still there when the atexit handler closes the
// graphics.
GraphicsState& State() {
  static auto* s = new GraphicsState;
  return *s;
}

// A rate of 0 or below is one the system did not report, and 60 is put in its place: KnownRate(0)
// gives 60, KnownRate(75) gives 75.
int KnownRate(int rate) { return rate > 0 ? rate : 60; }

// Under a headless EGL context glewInit reports a missing GLX display after loading the entry
// points; that counts as success.
void InitExtensions() {
  // With glewExperimental set, GLEW queries entry points even for extensions the driver does not
  // list; glewInit's result is not checked, so a reported failure does not stop graphics from
  // opening.
  glewExperimental = GL_TRUE;
  glewInit();
}

// At exit the graphics close first of all, so that a full-screen mode gives the desktop its own back.
void CloseAtExit() { CloseCurrentGraphics(); }

// GL counts rows from the bottom and the viewport from the top: on a 600-high surface, a viewport
// at vy 100 with vh 200 starts at GL row 600 - 100 - 200 = 300. The scissor gets the same
// rectangle, which clips drawing to it. Without current graphics nothing is applied.
void ApplyViewport() {
  auto& s = State();
  if (!s.current) return;
  const int h = s.current->Surface()->Height();
  glViewport(s.vx, h - s.vy - s.vh, s.vw, s.vh);
  glScissor(s.vx, h - s.vy - s.vh, s.vw, s.vh);
}

}  // namespace

TGraphics::TGraphics(std::unique_ptr<GraphicsSurface> surface, int d, int r, int f)
    : depth(d), rate(r), flags(f), surface_(std::move(surface)) {}

TGraphics::~TGraphics() = default;

// Drops the surface, after which Surface() returns null; SetCurrentGraphics then treats these
// graphics as none, and SetWindowIcon skips them.
void TGraphics::Close() { surface_.reset(); }

TGraphicsDriverPtr GetGL2DDriver() {
  // Allocated once and never freed, so every call returns the same driver object.
  static TGraphicsDriverPtr* driver = new TGraphicsDriverPtr(std::make_shared<GL2DDriver>());
  return *driver;
}

void SetGraphicsDriver(const TGraphicsDriverPtr& driver, int default_flags) {
  State().driver = driver;
  State().default_flags = default_flags;
}

TGraphicsDriverPtr GetGraphicsDriver() { return State().driver; }

int CountGraphicsModes() { return static_cast<int>(VideoDisplayModes().size()); }

// Takes a fresh copy of the mode list on each call; an index outside it leaves the outputs
// untouched and returns false.
bool GetGraphicsMode(int index, int& width, int& height, int& depth, int& rate) {
  const auto modes = VideoDisplayModes();
  if (index < 0 || index >= static_cast<int>(modes.size())) return false;
  const DisplayMode& m = modes[static_cast<size_t>(index)];
  width = m.width, height = m.height, depth = m.depth, rate = KnownRate(m.rate);
  return true;
}

// Sizes below 1 fail before any window opens. The atexit handler is registered once, on the first
// success, through the static's initialiser. New graphics become current at once, which also
// resets the viewport to their full size.
TGraphicsPtr CreateGraphics(int width, int height, int depth, int rate, int flags) {
  if (width < 1 || height < 1) return nullptr;
  if (flags == -1) flags = State().default_flags;
  auto surface = OpenVideoWindow(width, height, depth, rate, flags, AppTitle());
  if (!surface) return nullptr;
  static const bool registered = std::atexit(CloseAtExit) == 0;
  (void)registered;
  auto g = std::make_shared<TGraphics>(std::move(surface), depth, rate, flags);
  SetCurrentGraphics(g);
  return g;
}

// Graphics whose surface is closed count as none. The extension loader and the viewport reset run
// only when MakeCurrent succeeds; if it fails, current is still set but the viewport keeps its old
// values.
void SetCurrentGraphics(const TGraphicsPtr& g) {
  auto& s = State();
  s.current = g && g->Surface() ? g : nullptr;
  if (!s.current || !s.current->Surface()->MakeCurrent()) return;
  InitExtensions();
  s.vx = 0, s.vy = 0, s.vw = g->Surface()->Width(), s.vh = g->Surface()->Height();
}

TGraphicsPtr CurrentGraphics() { return State().current; }

void CloseGraphics(const TGraphicsPtr& graphics) {
  const TGraphicsPtr g = graphics;  // graphics may be the current pointer that is reset below
  if (!g) return;
  // Only the current graphics are cleared from the state; closing other graphics leaves the
  // current ones in place.
  if (State().current == g) State().current.reset();
  g->Close();
}

void CloseCurrentGraphics() { CloseGraphics(State().current); }

// Does nothing without current graphics.
void FlipGraphics(int sync) {
  if (auto& g = State().current) g->Surface()->Swap(sync == 0 ? 0 : 1);
}

// Width and height come from the surface, depth and rate from the values given at creation; all
// four read 0 without current graphics.
int GetGraphicsWidth() { return State().current ? State().current->Surface()->Width() : 0; }
int GetGraphicsHeight() { return State().current ? State().current->Surface()->Height() : 0; }
int GetGraphicsDepth() { return State().current ? State().current->depth : 0; }
int GetGraphicsRate() { return State().current ? State().current->rate : 0; }

// The desktop values are asked of the video layer on each call; only the rate gets the 60
// substitute.
int GetDesktopWidth() { return VideoDesktopMode().width; }
int GetDesktopHeight() { return VideoDesktopMode().height; }
int GetDesktopDepth() { return VideoDesktopMode().depth; }
int GetDesktopRate() { return KnownRate(VideoDesktopMode().rate); }

// Negative sizes are clamped to 0, while x and y are kept as given. Without current graphics the
// values are only stored, and the next SetCurrentGraphics replaces them with the whole surface.
void Set2DViewport(int x, int y, int width, int height) {
  auto& s = State();
  s.vx = x, s.vy = y, s.vw = std::max(width, 0), s.vh = std::max(height, 0);
  ApplyViewport();
}

void Get2DViewport(int& x, int& y, int& width, int& height) {
  const auto& s = State();
  x = s.vx, y = s.vy, width = s.vw, height = s.vh;
}

// Each call uploads the pixmap into a new texture and deletes it after the quad is drawn.
// ConvertPixmap returns the pixmap itself when it is already RGBA, so no copy is made in that
// case.
void DrawPixmap2D(const TPixmapPtr& pixmap, float x, float y) {
  if (!pixmap || !State().current) return;
  const TPixmapPtr rgba = ConvertPixmap(pixmap, PF_RGBA8888);
  // Enable, colour-buffer, texture, current and pixel-mode state, plus the client pixel store, are
  // pushed here and popped at the end, which gives the caller its GL state back.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_PIXEL_MODE_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Alignment 1 and row length 0 match the pixmap's tightly packed rows, whose pitch is width
  // times 4 for RGBA.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Nearest filtering and edge clamping keep one texel per pixel at one unit per pixel, with no
  // blur and no bleed from the opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->width, rgba->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels.data());
  // Modulating with a white colour leaves texel colours unchanged, and blending takes its weight
  // from the texel alpha.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);
  const float w = static_cast<float>(rgba->width), h = static_cast<float>(rgba->height);
  // Texture row 0 is the first pixmap row and is placed at y, so the image stands upright in the
  // y-down 2D projection.
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2f(x, y);
  glTexCoord2f(1, 0), glVertex2f(x + w, y);
  glTexCoord2f(1, 1), glVertex2f(x + w, y + h);
  glTexCoord2f(0, 1), glVertex2f(x, y + h);
  glEnd();
  glDeleteTextures(1, &tex);
  glPopClientAttrib();
  glPopAttrib();
}

void GLDrawText(const std::string& text, int x, int y) {
  if (!State().current || text.empty()) return;
  // The surface height turns the top-left y into GL's bottom-left raster row: with the 16-row
  // glyphs, y 0 on a 480-high surface puts the glyph bottom at row 464.
  const int height = State().current->Surface()->Height();
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_PIXEL_MODE_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  // Texturing, lighting, depth test, fog and alpha test are switched off, so the bitmap fragments
  // take the raster colour and are not hidden by the 3D picture.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_FOG);
  glDisable(GL_ALPHA_TEST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Window coordinates need no projection: the raster position is placed in pixels directly.
  glWindowPos2i(x, height - y - kOverlayGlyphHeight);
  for (unsigned char c : text) {
    // Bytes map to glyph indices counted from space: 'A' (65) is glyph 33. Bytes outside 32..126,
    // including newlines and UTF-8 bytes, use the '?' glyph.
    const int index = c >= 32 && c <= 126 ? c - 32 : '?' - 32;
    // The x move of one glyph width advances the raster position after each character; lines do
    // not wrap.
    glBitmap(kOverlayGlyphWidth, kOverlayGlyphHeight, 0, 0, kOverlayGlyphWidth, 0, kOverlayFont[index]);
  }
  glPopClientAttrib();
  glPopAttrib();
}

TGraphicsPtr GetActiveWindow() {
  auto& g = State().current;
  return g && g->Surface()->IsWindow() ? g : nullptr;
}

void SetWindowIcon(const TGraphicsPtr& window, const TPixmapPtr& icon) {
  if (window && window->Surface() && icon) window->Surface()->SetIcon(icon);
}

// Runs only once; later calls return at once. The runtime module is set up before the driver is
// chosen.
void InitGL2DDriverModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitRuntimeModule();
  SetGraphicsDriver(GetGL2DDriver(), GRAPHICS_BACKBUFFER);
}

// Does nothing without current graphics; the coordinates go to the surface as given.
void WarpPointer(int x, int y) {
  if (auto& g = State().current) g->Surface()->WarpPointer(x, y);
}
