// A small launcher driven by real clicks and keys: a window with a canvas that shows a
// picture, a titled panel, a combo box and two buttons. The test picks a resolution with the
// combo box (mouse and keyboard in its menu), presses "Launch Demo", and checks the choice.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/event.h"
#include "framework/graphics.h"
#include "framework/gui.h"
#include "framework/input.h"
#include "framework/timer.h"
#include "support/wait.h"
#include "xdo.h"

namespace {

// The number of visible windows matching an xdotool search (no waiting).
int CountWindows(const std::string& args) {
  return std::atoi(Capture("timeout 10 xdotool search --onlyvisible " + args + " 2>/dev/null | wc -l").c_str());
}

class LauncherTest : public XDisplayTest {
 protected:
  void SetUp() override {
    XDisplayTest::SetUp();
    if (Unready()) return;
    InitGuiModule();
    InitWin32GuiModule();
    InitGL2DDriverModule();
    InitTimerModule();
  }
};

TEST_F(LauncherTest, PicksAnItemAndLaunches) {
  const std::string title = "framework launcher test";
  TGadgetPtr desktop = GetDesktopGadget();
  const int cx = GadgetClientWidth(desktop) / 2, cy = GadgetClientHeight(desktop) / 2;
  ASSERT_GT(cx, 0);
  TTimerPtr heartbeat = CreateTimer(60);  // ticks wake the loop so that it can see the deadline
  const int W = 800, H = 420;
  TGadgetPtr window = CreateWindowGadget(title, cx - W / 2, cy - H / 2, W, H, nullptr, WINDOW_TITLEBAR);
  ASSERT_NE(window, nullptr);
  TGadgetPtr canvas = CreateCanvasGadget(0, 0, W, 300, window, 0);
  ASSERT_NE(canvas, nullptr);
  SetGadgetLayout(canvas, 1, 1, 1, 1);
  ActivateGadget(canvas);
  SetCurrentGraphics(GetCanvasGraphics(canvas));
  ASSERT_NE(CurrentGraphics(), nullptr);
  EXPECT_EQ(GetGraphicsWidth(), W);
  EXPECT_EQ(GetGraphicsHeight(), 300);
  EXPECT_EQ(GetActiveWindow(), nullptr) << "a canvas is no window of its own";
  TGadgetPtr panel = CreatePanelGadget(10, 310, W - 25, H - 320, window, 3, "Demo Graphics settings");
  TGadgetPtr combo = CreateComboBoxGadget(250, 10, 300, 32, panel, 0);
  const char* items[] = {"1280x720 (32bit, 60Hz)", "1920x1080 (32bit, 60Hz)", "a/b & c_d"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AddGadgetItem(combo, items[i], 0, -1, "", nullptr), i);
  EXPECT_EQ(SelectedGadgetItem(combo), -1);
  SelectGadgetItem(combo, 0);
  TGadgetPtr launch = CreateButtonGadget("Launch Demo", 264, 50, 128, 24, panel, 8);
  TGadgetPtr cancel = CreateButtonGadget("Cancel", 408, 50, 128, 24, panel, 8);
  ActivateGadget(launch);
  EXPECT_EQ(CountGadgetItems(combo), 3);
  EXPECT_EQ(GadgetItemText(combo, 2), "a/b & c_d");
  EXPECT_EQ(GadgetText(launch), "Launch Demo");
  EXPECT_EQ(GadgetClientWidth(window), W);
  EXPECT_EQ(SelectedGadgetItem(combo), 0);

  // A picture for the canvas: left half red, right half green.
  TPixmapPtr logo = CreatePixmap(W, 300, PF_RGB888);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < W; ++x) WritePixel(logo, x, y, x < W / 2 ? 0xFFFF0000 : 0xFF00FF00);

  // The script waits up to 120 seconds for each step: a loaded machine is slow.
  testwait::Signal painted, picked;
  std::atomic<bool> script_ok{true};
  std::atomic<int> menu_windows{0};
  std::thread script([&] {
    const std::string id = FindWindow(title);
    if (id.empty() || !painted.Await(120)) return void(script_ok = false);
    // A menu is a top-level window without a name.
    auto top_level = [] { return CountWindows("--maxdepth 1 --name ''"); };
    const int before = top_level();
    // The combo box sits at panel (10, 310) + client offset (2, 16) + (250, 10) in the window.
    // Its menu opens with the button held down: a release more than a second after the press
    // (a loaded machine may map the menu that late) reads as a choice and closes the menu.
    Xdo("mousemove --window " + id + " 400 352 mousedown 1");
    testwait::WaitFor([&] { return top_level() > before; }, 120);
    menu_windows = top_level() - before;
    Xdo("key Down Return");
    const bool was_picked = picked.Await(120);
    Xdo("mouseup 1");
    if (!was_picked) return void(script_ok = false);
    Xdo("mousemove --window " + id + " 340 388 click 1");  // "Launch Demo"
  });

  int launched_with = -2, paints = 0, combo_actions = 0;
  uint32_t left = 0, right = 0;
  bool cancelled = false;
  const uint32_t start = timeGetTime();
  while (launched_with == -2 && !cancelled && timeGetTime() - start < 150000) {
    const int id = WaitEvent();
    const ObjectPtr source = CurrentEventSource();
    if (id == EVENT_GADGETPAINT && source == canvas) {
      SetCurrentGraphics(GetCanvasGraphics(canvas));
      glViewport(0, 0, GetGraphicsWidth(), GetGraphicsHeight());
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(0, GetGraphicsWidth(), GetGraphicsHeight(), 0, -1, 1);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      DrawPixmap2D(logo, 0, 0);
      uint8_t px[8] = {};
      glReadBuffer(GL_BACK);
      glReadPixels(100, 150, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
      glReadPixels(700, 150, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px + 4);
      left = uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2];
      right = uint32_t{px[4]} << 16 | uint32_t{px[5]} << 8 | px[6];
      FlipGraphics(1);
      ++paints;
      painted.Raise();
    } else if (id == EVENT_GADGETACTION && source == combo) {
      ++combo_actions;
      EXPECT_EQ(EventData(), SelectedGadgetItem(combo));
      picked.Raise();
    } else if (id == EVENT_GADGETACTION && source == launch) {
      launched_with = SelectedGadgetItem(combo);
    } else if (id == EVENT_GADGETACTION && source == cancel) {
      cancelled = true;
    }
  }
  // Let the script end whatever happened.
  painted.Raise();
  picked.Raise();
  script.join();
  EXPECT_TRUE(script_ok);
  EXPECT_GE(paints, 1);
  EXPECT_EQ(left, 0xFF0000u);
  EXPECT_EQ(right, 0x00FF00u);
  EXPECT_GE(menu_windows, 1) << "the combo box opened its menu";
  EXPECT_EQ(combo_actions, 1);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(launched_with, 1) << "the item below the first was chosen";
  EXPECT_EQ(GadgetItemText(combo, launched_with), "1920x1080 (32bit, 60Hz)");

  CleanUpGadget(window);
  EXPECT_EQ(CurrentGraphics(), nullptr) << "the canvas graphics closed with the window";
  EXPECT_EQ(CountWindows("--name '^" + title + "$'"), 0) << "the window left the screen";
  EXPECT_EQ(GadgetClientWidth(canvas), 0);
  SelectGadgetItem(combo, 1);  // freed gadgets are inert
  EXPECT_EQ(SelectedGadgetItem(combo), -1);

  // Then, as a launched program does, full-screen graphics of its own open and draw.
  TGraphicsPtr full = CreateGraphics(GetDesktopWidth(), GetDesktopHeight(), GetDesktopDepth(), 60, -1);
  if (!full) GRAPHICS_MISSING("this display offers no full-screen GL visual");
  EXPECT_EQ(GetActiveWindow(), full);
  glViewport(0, 0, GetGraphicsWidth(), GetGraphicsHeight());
  glClearColor(1, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  uint8_t px[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2], 0xFFFF00u);
  FlipGraphics(-1);
  CloseCurrentGraphics();
}

}  // namespace

namespace {

TEST_F(LauncherTest, LayoutFollowsTheWindowSize) {
  const std::string title = "framework layout test";
  TGadgetPtr window = CreateWindowGadget(title, 100, 100, 300, 200, nullptr, WINDOW_TITLEBAR | WINDOW_RESIZABLE);
  ASSERT_NE(window, nullptr);
  TGadgetPtr panel = CreatePanelGadget(10, 10, 280, 180, window, 0, "");
  SetGadgetLayout(panel, EDGE_ALIGNED, EDGE_ALIGNED, EDGE_ALIGNED, EDGE_ALIGNED);  // stretches
  TGadgetPtr corner = CreateButtonGadget("corner", 230, 170, 60, 20, window, 0);
  SetGadgetLayout(corner, EDGE_CENTERED, EDGE_ALIGNED, EDGE_CENTERED, EDGE_ALIGNED);  // follows bottom right
  TGadgetPtr fixed = CreateButtonGadget("fixed", 20, 20, 60, 20, window, 0);  // default: stays
  TGadgetPtr half = CreateButtonGadget("half", 150, 100, 50, 20, window, 0);
  SetGadgetLayout(half, EDGE_RELATIVE, EDGE_RELATIVE, EDGE_RELATIVE, EDGE_RELATIVE);  // scales
  FlushEvents();
  const std::string id = FindWindow(title);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(Xdo("windowsize " + id + " 600 400"));
  EXPECT_TRUE(PumpUntil([&] { return GadgetClientWidth(window) == 600 && GadgetClientHeight(window) == 400; }));
  EXPECT_EQ(GadgetWidth(panel), 580);
  EXPECT_EQ(GadgetHeight(panel), 380);
  EXPECT_EQ(GadgetX(corner), 530);
  EXPECT_EQ(GadgetY(corner), 370);
  EXPECT_EQ(GadgetWidth(corner), 60);
  EXPECT_EQ(GadgetX(fixed), 20);
  EXPECT_EQ(GadgetY(fixed), 20);
  EXPECT_EQ(GadgetX(half), 300);
  EXPECT_EQ(GadgetY(half), 200);
  EXPECT_EQ(GadgetWidth(half), 100);
  bool sized = false;
  while (PollEvent()) sized |= EventID() == EVENT_WINDOWSIZE && CurrentEventSource() == window && EventX() == 600;
  EXPECT_TRUE(sized) << "the window reported its new size";
  CleanUpGadget(window);
}

}  // namespace
