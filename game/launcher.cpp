// The game's entry, the launcher and the switch to full screen; see launcher.h.
#include "game/launcher.h"

#include <GL/gl.h>

#include <span>

#include "binding/api.h"
#include "framework/event.h"
#include "framework/graphics.h"
#include "framework/gui.h"
#include "framework/pixmap.h"
#include "framework/runtime.h"
#include "framework/text.h"
#include "framework/timer.h"
#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/scene_setup.h"

// The window icon's PNG bytes and their length, both defined in another translation unit;
// SetGameWindowIcon reads exactly kWindowIconPngSize bytes from kWindowIconPng.
extern const unsigned char kWindowIconPng[];
extern const size_t kWindowIconPngSize;

namespace {

constexpr const char* kTitle = "Quellmoor Remake Demo by Tavrendel (Map: castle1)";
constexpr int kLauncherWidth = 800;
constexpr int kLogoWidth = 800, kLogoHeight = 300;
// ListResolutions stops adding sizes once this many distinct sizes are in the list.
constexpr int kMaxModes = 999;
constexpr int kDefaultGraphicsFlags = 62;

// State shared by the launcher functions: GameMain fills the timers and the logo, OpenLauncher
// builds the gadgets, and RunLauncher loops until Launch sets launched.
struct Launcher {
  TTimerPtr fast_timer, timer;
  TPixmapPtr logo;
  // The logo's height before it is resized to kLogoHeight; GameMain makes the launcher window 75
  // plus this tall, so 375 for a 300-line image and 75 without a logo.
  int logo_height = 0;
  TGadgetPtr window, canvas, panel, combo, launch, cancel;
  std::vector<std::string> sizes;  // size text by combo-box item
  // Set only by Launch, after the size is parsed and the window is freed; it ends RunLauncher's
  // loop.
  bool launched = false;
};

// The combo's items and l.sizes are filled from the same list, so an item's index is also its
// index in l.sizes, which Launch relies on; modes the driver fails to report are left out.
void FillResolutionList(Launcher& l) {
  std::vector<DisplayMode> modes;
  for (int i = 0; i < CountGraphicsModes(); ++i) {
    DisplayMode m{};
    if (GetGraphicsMode(i, m.width, m.height, m.depth, m.rate)) modes.push_back(m);
  }
  const ResolutionList list = ListResolutions(modes, GetDesktopWidth(), GetDesktopHeight());
  for (const std::string& item : list.items) AddGadgetItem(l.combo, item, 0, -1, "", nullptr);
  l.sizes = list.sizes;
  // When no listed size matches the desktop, no item is selected and Launch waits until the user
  // picks one.
  if (list.selected >= 0) SelectGadgetItem(l.combo, list.selected);
}

// Makes the canvas's graphics current and resets the 2D viewport only when the client size differs
// from the size stored in TGlobal::width and TGlobal::height, which it then updates.
void RefreshLogoCanvas(const TGadgetPtr& canvas) {
  SetCurrentGraphics(GetCanvasGraphics(canvas));
  const int w = GadgetClientWidth(canvas), h = GadgetClientHeight(canvas);
  if (w == *TGlobal::width && h == *TGlobal::height) return;
  BeginVell2D();
  SetCurrentGraphics(GetCanvasGraphics(canvas));
  Set2DViewport(0, 0, w, h);
  EndVell2D();
  *TGlobal::width = w;
  *TGlobal::height = h;
}

// Sets a pixel projection: x runs from 0 to the graphics width and y from 0 at the top down to the
// height. Face culling is switched off, so quads whose winding the flipped y axis reverses are
// still drawn.
void BeginOrtho2D() {
  BeginVell2D();
  glDisable(GL_CULL_FACE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, GetGraphicsWidth(), GetGraphicsHeight(), 0, -1, 1);
}

void EndOrtho2D() { EndVell2D(); }

// Centres the logo in the 800-wide launcher: x = 400 - width / 2, which is 0 for the logo resized
// to 800.
void PaintLogo(Launcher& l) {
  RefreshLogoCanvas(l.canvas);
  BeginOrtho2D();
  // Without the logo the canvas stays empty.
  if (l.logo) DrawPixmap2D(l.logo, static_cast<float>(kLauncherWidth / 2 - l.logo->width / 2), 0);
  EndOrtho2D();
  FlipGraphics(1);
}

// Launch takes the selected size; with nothing selected it waits for a choice.
void Launch(Launcher& l) {
  const int item = SelectedGadgetItem(l.combo);
  if (item < 0 || static_cast<size_t>(item) >= l.sizes.size()) return;
  GameState& g = Game();
  // For example "1280x720" sets screen_width 1280 and screen_height 720, replacing the launcher
  // height that GameMain stored.
  ParseSizeText(l.sizes[static_cast<size_t>(item)], g.screen_width, g.screen_height);
  // The launcher window is freed before launched is set, and RunLauncher's loop then exits.
  CleanUpGadget(l.window);
  l.launched = true;
}

void OpenLauncher(Launcher& l) {
  GameState& g = Game();
  const TGadgetPtr desktop = GetDesktopGadget();
  // The window is centred on the desktop: on a 1920 x 1080 desktop with h = 375 it is placed at
  // 560, 353.
  const int cx = GadgetClientWidth(desktop) / 2, cy = GadgetClientHeight(desktop) / 2;
  const int w = kLauncherWidth, h = g.screen_height;
  l.window = CreateWindowGadget(kTitle, cx - w / 2, cy - h / 2, w, h, nullptr, 1);
  l.canvas = CreateCanvasGadget(0, 0, w, kLogoHeight, l.window, 0);
  SetGadgetLayout(l.canvas, 1, 1, 1, 1);
  ActivateGadget(l.canvas);
  SetCurrentGraphics(GetCanvasGraphics(l.canvas));
  // 3D graphics are first opened on the canvas at the window's client size; GameMain opens them
  // again at the chosen size after the launcher.
  InitGraphics3D(GadgetClientWidth(l.window), GadgetClientHeight(l.window), 0, 2, 60, -1, 1);
  // The panel starts at y 310, just below the 300-line logo canvas, and is h - 350 tall, which is
  // 25 for a 375-line window.
  l.panel = CreatePanelGadget(10, 310, w - 25, h - 350, l.window, 3, "Demo Graphics settings");
  l.combo = CreateComboBoxGadget(250, 10, 300, 32, l.panel, 0);
  // The combo box has to exist before FillResolutionList adds its items.
  FillResolutionList(l);
  l.launch = CreateButtonGadget("Launch Demo", 264, 50, 128, 24, l.panel, 8);
  l.cancel = CreateButtonGadget("Cancel", 408, 50, 128, 24, l.panel, 8);
  ActivateGadget(l.launch);
}

// Blocks on WaitEvent until Launch succeeds; any other path out goes through QuitGame.
void RunLauncher(Launcher& l) {
  while (!l.launched) {
    switch (WaitEvent()) {
      case EVENT_WINDOWCLOSE:
      case EVENT_APPTERMINATE:
        // QuitGame does not return, so control never falls into the next case.
        QuitGame();
      case EVENT_GADGETACTION:
        if (CurrentEventSource() == l.cancel) QuitGame();
        // With no size selected, Launch returns at once and the loop keeps waiting.
        if (CurrentEventSource() == l.launch) Launch(l);
        break;
      case EVENT_GADGETPAINT:
        PaintLogo(l);
        break;
      default:
        break;  // selections and timer ticks change nothing
    }
  }
}

void SetGameWindowIcon() {
  // Decodes the embedded PNG and sets it on the active window; GameMain calls this after reopening
  // the graphics at the chosen size.
  TPixmapPtr icon = LoadPixmapFromMemory(std::span<const uint8_t>(kWindowIconPng, kWindowIconPngSize));
  SetWindowIcon(GetActiveWindow(), icon);
}

}  // namespace

// GameEntry has already called InitRuntimeModule when it calls GameMain, so on that path the
// runtime module is started twice.
void StartModules() {
  InitRuntimeModule();
  InitOggLoaderModule();
  InitDirectSoundModule();
  InitTimerModule();
  InitMapModule();
  InitEventQueueModule();
  InitTgaLoaderModule();
  InitJpgLoaderModule();
  InitPngLoaderModule();
  InitGuiModule();
  InitWin32GuiModule();
  InitEngineModule();
}

// Example: 1920x1080 at 32 bits and 60 Hz, then 1920x1080 at 16 bits and 60 Hz, then 1280x720 at
// 75 Hz. The result is the single item "1920x1080 (32bit, 60Hz)": the second is a repeated size,
// and the third fails the rate test. On a 1920 x 1080 desktop, selected is 0.
ResolutionList ListResolutions(const std::vector<DisplayMode>& modes, int desktop_width, int desktop_height) {
  ResolutionList list;
  for (const DisplayMode& m : modes) {
    if (m.rate != 60 || m.height < 720) continue;
    const std::string size = std::to_string(m.width) + "x" + std::to_string(m.height);
    // The first mode of each size is kept, so its depth is the one shown in the item text.
    if (std::find(list.sizes.begin(), list.sizes.end(), size) != list.sizes.end()) continue;
    // The cap is tested after the duplicate test, so repeated sizes do not count towards
    // kMaxModes.
    if (static_cast<int>(list.sizes.size()) >= kMaxModes) break;
    list.items.push_back(size + " (" + std::to_string(m.depth) + "bit, " + std::to_string(m.rate) + "Hz)");
    list.sizes.push_back(size);
    if (m.width == desktop_width && m.height == desktop_height) list.selected = static_cast<int>(list.sizes.size()) - 1;
  }
  return list;
}

// The text before the "x" that FindSubstring finds becomes the width and the text after it the
// height, so "1280x720" gives 1280 and 720.
void ParseSizeText(const std::string& text, int& width, int& height) {
  const int p = FindSubstring(text, "x", 1);
  width = StringToInt(SubstringAt(text, 0, p));
  height = StringToInt(SubstringAt(text, p + 1, static_cast<int>(text.size())));
}

void QuitGame() {
  CloseCurrentGraphics();
  EndProgram(0);
}

// A static flag lets only the first call run. It loads the logo, sizes and opens the launcher,
// waits for a choice, reopens the graphics at that size, stores the size in TGlobal, sets up the
// scene and enters the frame loop.
int GameMain() {
  static bool started = false;
  if (started) return 0;
  started = true;
  StartModules();
  GameState& g = Game();
  Launcher l;
  l.fast_timer = CreateTimer(1000);
  l.timer = CreateTimer(60);
  l.logo = LoadPixmap("inc/logo.jpg");
  // The height is read before the resize, so the window height follows the image's own height and
  // not kLogoHeight.
  l.logo_height = l.logo ? l.logo->height : 0;
  if (l.logo) l.logo = ResizePixmap(l.logo, kLogoWidth, kLogoHeight);
  g.screen_height = 75 + l.logo_height;
  SetAppTitle(kTitle);
  // The driver is set before OpenLauncher creates graphics on the canvas.
  SetGraphicsDriver(GetGL2DDriver(), kDefaultGraphicsFlags);
  OpenLauncher(l);
  RunLauncher(l);

  // Reopens the graphics at the size Launch parsed; the launcher canvas's graphics were used only
  // for the logo.
  InitGraphics3D(g.screen_width, g.screen_height, 0, 1, 60, -1, 0);
  SetGameWindowIcon();
  *TGlobal::width = GetGraphicsWidth();
  *TGlobal::height = GetGraphicsHeight();
  g.frame_timer = CreateTimer(60);
  g.second_start = Clock();
  SetUpScene();
  RunFrameLoop();
}

// A static flag makes a second call return 0 without starting anything.
int GameEntry() {
  static bool entered = false;
  if (entered) return 0;
  entered = true;
  InitRuntimeModule();
  return GameMain();
}
