// The video layer over SDL2: display modes, the desktop mode, full-screen and windowed GL
// windows, and the translation of SDL's messages into framework events (keys by virtual-key
// number, mouse, window, close and quit). A full-screen window that loses the focus minimises
// and gives the desktop its own mode back; regaining the focus sets the game's mode again.
#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>

#include "framework/event.h"
#include "framework/input.h"
#include "framework/platform/system_driver.h"
#include "framework/platform/video.h"

namespace {

// Starts SDL's video subsystem on the first call only and caches the outcome, so a failed start is
// never retried and every later query gets the same answer. The focus-loss hint is set before the
// subsystem starts.
bool VideoReady() {
  static bool tried = false, ok = false;
  if (!tried) {
    tried = true;
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
    ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  return ok;
}

// Bits from bytes per pixel, so a format stored in 4 bytes reports 32 even when one of its bytes
// is unused.
int DepthOf(Uint32 format) { return SDL_BYTESPERPIXEL(format) * 8; }

// Virtual-key numbers by scancode (the key's place, whatever the keyboard layout).
int VirtualKey(SDL_Scancode sc) {
  // Letters, digits 1-9, F1-F12 and keypad 1-9 are contiguous runs in SDL's scancodes; for example
  // the scancode for C is two past A and gives 'C'. SDL puts 0 after 9, on the main row and on the
  // keypad, so both zeros are handled in the switch.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return KEY_F1 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return KEY_NUM0 + 1 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return KEY_ENTER;
    case SDL_SCANCODE_ESCAPE: return KEY_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return KEY_BACKSPACE;
    case SDL_SCANCODE_TAB: return KEY_TAB;
    case SDL_SCANCODE_SPACE: return KEY_SPACE;
    case SDL_SCANCODE_PAGEUP: return KEY_PAGEUP;
    case SDL_SCANCODE_PAGEDOWN: return KEY_PAGEDOWN;
    case SDL_SCANCODE_END: return KEY_END;
    case SDL_SCANCODE_HOME: return KEY_HOME;
    case SDL_SCANCODE_LEFT: return KEY_LEFT;
    case SDL_SCANCODE_UP: return KEY_UP;
    case SDL_SCANCODE_RIGHT: return KEY_RIGHT;
    case SDL_SCANCODE_DOWN: return KEY_DOWN;
    case SDL_SCANCODE_INSERT: return KEY_INSERT;
    case SDL_SCANCODE_DELETE: return KEY_DELETE;
    case SDL_SCANCODE_KP_0: return KEY_NUM0;
    case SDL_SCANCODE_KP_MULTIPLY: return KEY_NUMMULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return KEY_NUMADD;
    case SDL_SCANCODE_KP_MINUS: return KEY_NUMSUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return KEY_NUMDECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return KEY_NUMDIVIDE;
    case SDL_SCANCODE_LSHIFT: return KEY_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KEY_RSHIFT;
    case SDL_SCANCODE_LCTRL: return KEY_LCONTROL;
    case SDL_SCANCODE_RCTRL: return KEY_RCONTROL;
    case SDL_SCANCODE_LALT: return KEY_LALT;
    case SDL_SCANCODE_RALT: return KEY_RALT;
    case SDL_SCANCODE_SEMICOLON: return 186;
    case SDL_SCANCODE_EQUALS: return 187;
    case SDL_SCANCODE_COMMA: return 188;
    case SDL_SCANCODE_MINUS: return 189;
    case SDL_SCANCODE_PERIOD: return 190;
    case SDL_SCANCODE_SLASH: return 191;
    case SDL_SCANCODE_GRAVE: return 192;
    case SDL_SCANCODE_LEFTBRACKET: return 219;
    case SDL_SCANCODE_BACKSLASH: return 220;
    case SDL_SCANCODE_RIGHTBRACKET: return 221;
    case SDL_SCANCODE_APOSTROPHE: return 222;
    // An unmapped key gives 0, which Translate treats as no key and emits nothing for.
    default: return 0;
  }
}

// Shift, Ctrl and Alt become bits 1, 2 and 4, and either side's key sets its bit; Ctrl with Alt
// gives 6.
int Mods(Uint16 m) { return (m & KMOD_SHIFT ? 1 : 0) | (m & KMOD_CTRL ? 2 : 0) | (m & KMOD_ALT ? 4 : 0); }

// Extra buttons give 0, and Translate drops their presses and releases.
int Button(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return MOUSE_LEFT;
    case SDL_BUTTON_RIGHT: return MOUSE_RIGHT;
    case SDL_BUTTON_MIDDLE: return MOUSE_MIDDLE;
    default: return 0;
  }
}

// Every event has a null source object, and any field not passed is 0.
void Emit(int id, int data = 0, int mods = 0, int x = 0, int y = 0) {
  EmitEvent(std::make_shared<TEvent>(id, nullptr, data, mods, x, y));
}

void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      Emit(EVENT_APPTERMINATE);
      break;
    case SDL_KEYDOWN: {
      // Auto-repeat is skipped, so a held key gives a single key-down until it is released.
      if (e.key.repeat) break;
      const int key = VirtualKey(e.key.keysym.scancode);
      if (key) Emit(EVENT_KEYDOWN, key, Mods(e.key.keysym.mod));
      // Alt-F4 closes the window as the desktop would, with or without a window manager.
      if (key == KEY_F4 && (e.key.keysym.mod & KMOD_ALT)) Emit(EVENT_WINDOWCLOSE);
      break;
    }
    case SDL_KEYUP: {
      const int key = VirtualKey(e.key.keysym.scancode);
      if (key) Emit(EVENT_KEYUP, key, Mods(e.key.keysym.mod));
      break;
    }
    case SDL_MOUSEMOTION:
      Emit(EVENT_MOUSEMOVE, 0, 0, e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (int b = Button(e.button.button))
        Emit(e.type == SDL_MOUSEBUTTONDOWN ? EVENT_MOUSEDOWN : EVENT_MOUSEUP, b, 0, e.button.x, e.button.y);
      break;
    case SDL_MOUSEWHEEL:
      // Only the vertical wheel amount is passed on; horizontal scrolling produces no event.
      Emit(EVENT_MOUSEWHEEL, e.wheel.y);
      break;
    case SDL_WINDOWEVENT:
      // Only moves, size changes, close and focus gain become events; focus loss, minimising and
      // the rest are dropped.
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MOVED: Emit(EVENT_WINDOWMOVE, 0, 0, e.window.data1, e.window.data2); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: Emit(EVENT_WINDOWSIZE, 0, 0, e.window.data1, e.window.data2); break;
        case SDL_WINDOWEVENT_CLOSE: Emit(EVENT_WINDOWCLOSE); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Emit(EVENT_WINDOWACTIVATE); break;
        default: break;
      }
      break;
    default:
      break;
  }
}

// Poll drains every queued SDL message. Wait passes no event, so a message stays queued for the
// next Poll; it returns true when one arrived and false on timeout or error.
class SdlDriver : public SystemDriver {
 public:
  void Poll() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e);
  }
  bool Wait(int timeout_ms) override { return SDL_WaitEventTimeout(nullptr, timeout_ms) == 1; }
};

// Created on first use and never freed, so the address registered with the event loop stays valid
// for the program's whole life.
SdlDriver& Driver() {
  static auto* d = new SdlDriver;
  return *d;
}
// Number of live SdlWindow objects; the SDL driver is registered exactly while this is above 0.
int g_open_windows = 0;

class SdlWindow : public GraphicsSurface {
 public:
  SdlWindow(SDL_Window* w, SDL_GLContext c) : window_(w), context_(c) {
    if (g_open_windows++ == 0) RegisterSystemDriver(&Driver());
  }
  // The context is released from being current before it is deleted, then the window goes. The
  // last window to close stops event polling.
  ~SdlWindow() override {
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    if (--g_open_windows == 0) UnregisterSystemDriver(&Driver());
  }
  bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
  // interval_ starts at -1, so the first Swap always sets the interval and later calls change it
  // only when the value differs.
  void Swap(int interval) override {
    if (interval != interval_) {
      SDL_GL_SetSwapInterval(interval);
      interval_ = interval;
    }
    SDL_GL_SwapWindow(window_);
  }
  // Width and height come from the drawable size in pixels, which can differ from the window's
  // size on a high-density display. SDL is asked on every call.
  int Width() const override { return Size().first; }
  int Height() const override { return Size().second; }
  bool IsWindow() const override { return true; }
  // The surface only wraps rgba's pixels, so rgba must outlive it. On a little-endian machine,
  // SDL's packed ABGR8888 stores its bytes in memory as R, G, B, A. If the surface cannot be made,
  // the icon stays as it was.
  void SetIcon(const TPixmapPtr& icon) override {
    TPixmapPtr rgba = ConvertPixmap(icon, PF_RGBA8888);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba->pixels.data(), rgba->width, rgba->height, 32,
                                                        rgba->pitch, SDL_PIXELFORMAT_ABGR8888);
    if (!s) return;
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
  }
  void WarpPointer(int x, int y) override { SDL_WarpMouseInWindow(window_, x, y); }

 private:
  std::pair<int, int> Size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
  }
  SDL_Window* window_;
  SDL_GLContext context_;
  int interval_ = -1;
};

}  // namespace

// Lists only display 0. A mode SDL fails to report is skipped, and the list is empty when video
// cannot start.
std::vector<DisplayMode> VideoDisplayModes() {
  std::vector<DisplayMode> modes;
  if (!VideoReady()) return modes;
  const int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) == 0) modes.push_back({m.w, m.h, DepthOf(m.format), m.refresh_rate});
  }
  return modes;
}

// All fields are 0 when video is unavailable, so a width of 0 means no desktop mode.
DisplayMode VideoDesktopMode() {
  SDL_DisplayMode m;
  if (!VideoReady() || SDL_GetDesktopDisplayMode(0, &m) != 0) return {0, 0, 0, 0};
  return {m.w, m.h, DepthOf(m.format), m.refresh_rate};
}

std::unique_ptr<GraphicsSurface> OpenVideoWindow(int width, int height, int depth, int rate, int flags,
                                                 const std::string& title) {
  if (!VideoReady()) return nullptr;
  // The attributes are reset first so settings from an earlier window do not carry over. Flag
  // bits: 2 double buffering, 4 an 8-bit alpha channel, 8 a 24-bit depth buffer, 16 an 8-bit
  // stencil buffer, 32 a 16-bit accumulation buffer per channel. For example, flags 10 gives
  // double buffering and depth only.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, flags & 2 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, flags & 4 ? 8 : 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, flags & 8 ? 24 : 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, flags & 16 ? 8 : 0);
  const int accum = flags & 32 ? 16 : 0;
  for (auto a : {SDL_GL_ACCUM_RED_SIZE, SDL_GL_ACCUM_GREEN_SIZE, SDL_GL_ACCUM_BLUE_SIZE, SDL_GL_ACCUM_ALPHA_SIZE})
    SDL_GL_SetAttribute(a, accum);
  // Only whether depth is 0 matters. Its value never chooses a pixel format, because the requested
  // mode leaves the format unknown.
  const bool full = depth != 0;
  Uint32 wflags = SDL_WINDOW_OPENGL | (full ? SDL_WINDOW_FULLSCREEN : 0);
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, wflags);
  if (!w && accum) {  // many drivers have no accumulation buffer: go on without one
    for (auto a : {SDL_GL_ACCUM_RED_SIZE, SDL_GL_ACCUM_GREEN_SIZE, SDL_GL_ACCUM_BLUE_SIZE, SDL_GL_ACCUM_ALPHA_SIZE})
      SDL_GL_SetAttribute(a, 0);
    w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, wflags);
  }
  if (!w) return nullptr;
  if (full) {
    SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, width, height, rate, nullptr}, got;
    // When SDL finds no close mode, the window keeps its default full-screen mode.
    if (SDL_GetClosestDisplayMode(0, &want, &got)) SDL_SetWindowDisplayMode(w, &got);
  }
  SDL_GLContext c = SDL_GL_CreateContext(w);
  // The window is destroyed when no context can be made, so a failure leaves nothing open; on
  // success SdlWindow owns both.
  if (!c) {
    SDL_DestroyWindow(w);
    return nullptr;
  }
  return std::make_unique<SdlWindow>(w, c);
}
