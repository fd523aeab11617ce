// Graphics under X: a full-screen GL window that reads back what it drew, and real key and
// mouse input from xdotool reaching polling and hooks. They fail without a display.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/event.h"
#include "framework/graphics.h"
#include "framework/input.h"
#include "xdo.h"

namespace {

class WindowTest : public XDisplayTest {
 protected:
  void SetUp() override {
    XDisplayTest::SetUp();
    if (Unready()) return;
    InitEventQueueModule();
    InitGL2DDriverModule();
  }
  void TearDown() override { CloseCurrentGraphics(); }

  // A window of its own, with the pointer over it so that it has the keyboard (no window
  // manager gives focus under Xvfb).
  TGraphicsPtr OpenWindow(const std::string& title, int w, int h) {
    SetAppTitle(title);
    TGraphicsPtr g = CreateGraphics(w, h, 0, 60, -1);
    if (!g) return nullptr;
    FlipGraphics(0);
    id_ = FindWindow(title);
    if (id_.empty()) return nullptr;
    Xdo("windowfocus --sync " + id_);
    // Waits for the pointer's arrival, so that no late motion reaches the test's first reading.
    // Two moves: whatever the pointer's place before, the second one is a motion the window sees.
    Xdo("mousemove --window " + id_ + " 5 5");
    Xdo("mousemove --window " + id_ + " 7 7");
    if (!PumpUntil([] { return MouseX() == 7 && MouseY() == 7; }, 60000)) return nullptr;
    FlushKeys();
    FlushMouse();
    FlushEvents();
    return g;
  }
  std::string id_;
};

// Prints a check's figure beside its threshold in the form every windowed test's picture checks
// use ("picture check: "), so that a slow run's log shows how close each came.
bool PictureCheck(const std::string& name, double figure, double threshold, bool above) {
  std::printf("picture check: %s %.4f (threshold %.4f, must be %s)\n", name.c_str(), figure, threshold,
              above ? "above" : "below");
  std::fflush(stdout);
  return above ? figure > threshold : figure < threshold;
}

uint32_t PixelAt(int x, int y_from_top) {
  uint8_t p[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(x, GetGraphicsHeight() - 1 - y_from_top, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

TEST_F(WindowTest, FullScreenDrawsPixmapsAndTextThatReadBack) {
  const int w = GetDesktopWidth(), h = GetDesktopHeight();
  ASSERT_GT(w, 0);
  ASSERT_GT(GetDesktopDepth(), 0);
  EXPECT_EQ(GetDesktopRate(), 60) << "an unknown rate reads as 60";
  EXPECT_GT(CountGraphicsModes(), 0);
  int mw = 0, mh = 0, md = 0, mr = 0;
  EXPECT_TRUE(GetGraphicsMode(0, mw, mh, md, mr));
  EXPECT_FALSE(GetGraphicsMode(CountGraphicsModes(), mw, mh, md, mr));

  SetAppTitle("framework full screen");
  TGraphicsPtr g = CreateGraphics(w, h, GetDesktopDepth(), 60, -1);
  if (!g) GRAPHICS_MISSING("this display offers no GL visual (run with a 24-bit screen)");
  EXPECT_EQ(CurrentGraphics(), g);
  EXPECT_EQ(GetActiveWindow(), g);
  EXPECT_EQ(GetGraphicsWidth(), w);
  EXPECT_EQ(GetGraphicsHeight(), h);
  EXPECT_EQ(GetGraphicsDepth(), GetDesktopDepth());
  ASSERT_NE(glClear, nullptr) << "the extension loader ran";
  int vx, vy, vw, vh;
  Get2DViewport(vx, vy, vw, vh);
  EXPECT_EQ(vw, w);
  EXPECT_EQ(vh, h);

  // The 2D viewport counts from the top left; GL's from the bottom left.
  Set2DViewport(10, 20, 100, 50);
  GLint gl_viewport[4];
  glGetIntegerv(GL_VIEWPORT, gl_viewport);
  EXPECT_EQ(std::vector<GLint>(gl_viewport, gl_viewport + 4), (std::vector<GLint>{10, h - 70, 100, 50}));
  Get2DViewport(vx, vy, vw, vh);
  EXPECT_EQ(std::vector<int>({vx, vy, vw, vh}), (std::vector<int>{10, 20, 100, 50}));
  Set2DViewport(0, 0, w, h);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // A 4 x 2 pixmap: red on the left half, half-transparent green on the right.
  TPixmapPtr p = CreatePixmap(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) WritePixel(p, x, y, x < 2 ? 0xFFFF0000 : 0x8000FF00);
  DrawPixmap2D(p, 10, 20);
  EXPECT_EQ(PixelAt(10, 20), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(11, 21), 0xFFFF0000u);
  const uint32_t blend = PixelAt(13, 21);  // half green over blue
  const int green = (blend >> 8) & 0xFF, blue = blend & 0xFF;
  EXPECT_TRUE(PictureCheck("blend green off 128", std::abs(green - 128), 4, false)) << green;
  EXPECT_TRUE(PictureCheck("blend blue off 127", std::abs(blue - 127), 4, false)) << blue;
  EXPECT_EQ(PixelAt(14, 20), 0xFF0000FFu);  // just right of it: background
  EXPECT_EQ(PixelAt(10, 22), 0xFF0000FFu);  // just below it
  EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "GL state restored";

  // Text in the current colour, its cell's top left at (100, 50): a capital H has lit pixels in
  // its 8 x 16 cell and none outside it.
  glColor3f(1, 1, 1);
  GLDrawText("H", 100, 50);
  int lit = 0;
  for (int y = 50; y < 66; ++y)
    for (int x = 100; x < 108; ++x) lit += PixelAt(x, y) == 0xFFFFFFFFu;
  EXPECT_TRUE(PictureCheck("letter H, white pixels", lit, 15, true));
  for (int x = 96; x < 112; ++x) EXPECT_EQ(PixelAt(x, 49), 0xFF0000FFu) << x;
  for (int y = 48; y < 70; ++y) EXPECT_EQ(PixelAt(108, y), 0xFF0000FFu) << y;

  FlipGraphics(0);
  FlipGraphics(-1);
  SetWindowIcon(GetActiveWindow(), p);
  CloseCurrentGraphics();
  EXPECT_EQ(CurrentGraphics(), nullptr);
  EXPECT_EQ(GetGraphicsWidth(), 0);
}

// Ending the program with full-screen graphics and sound open closes both on the way out.
TEST_F(WindowTest, EndProgramClosesOpenGraphics) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetAppTitle("framework ending");
        const bool opened = CreateGraphics(GetDesktopWidth(), GetDesktopHeight(), GetDesktopDepth(), 60, -1) != nullptr;
        FlipGraphics(0);
        EndProgram(opened ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowTest, RealKeysArriveThroughPollingAndHooks) {
  TGraphicsPtr g = OpenWindow("framework keys", 320, 240);
  if (!g) GRAPHICS_MISSING("cannot open a GL window on this display, or it did not appear");
  std::vector<int> hooked;
  const int h = AddHook(EmitEventHook(), [&](int, const ObjectPtr& data, const ObjectPtr&) {
    auto e = std::static_pointer_cast<TEvent>(data);
    if (e->id == EVENT_KEYDOWN) hooked.push_back(e->data);
    return data;
  });
  ASSERT_TRUE(Xdo("key --window " + id_ + " Escape space Return Tab v t Left"));
  ASSERT_TRUE(Xdo("keydown --window " + id_ + " w"));
  EXPECT_TRUE(PumpUntil([&] { return hooked.size() >= 8; })) << hooked.size() << " key presses arrived";
  // Each press was released before this query, and each still counts once.
  const int keys[] = {KEY_ESCAPE, KEY_SPACE, KEY_ENTER, KEY_TAB, 'V', 'T', KEY_LEFT, 'W'};
  for (int k : keys) {
    SCOPED_TRACE(k);
    EXPECT_EQ(KeyHitCount(k), 1);
    EXPECT_EQ(KeyHitCount(k), 0);
  }
  EXPECT_EQ(hooked, std::vector<int>(std::begin(keys), std::end(keys)));
  EXPECT_EQ(IsKeyDown('W'), 1);
  EXPECT_EQ(IsKeyDown('V'), 0);
  ASSERT_TRUE(Xdo("keyup --window " + id_ + " w"));
  EXPECT_TRUE(PumpUntil([] { return IsKeyDown('W') == 0; }));
  RemoveHook(EmitEventHook(), h);
}

TEST_F(WindowTest, RealMouseMovesButtonsAndAltF4) {
  TGraphicsPtr g = OpenWindow("framework mouse", 320, 240);
  if (!g) GRAPHICS_MISSING("cannot open a GL window on this display, or it did not appear");
  std::vector<std::pair<int, int>> moves;
  const int h = AddHook(EmitEventHook(), [&](int, const ObjectPtr& data, const ObjectPtr&) -> ObjectPtr {
    auto e = std::static_pointer_cast<TEvent>(data);
    if (e->id != EVENT_MOUSEMOVE) return data;
    moves.emplace_back(e->x, e->y);
    return nullptr;  // swallowed: the queue never sees it, polling still does
  });
  MouseSpeedX(), MouseSpeedY();
  const int x0 = MouseX(), y0 = MouseY();
  ASSERT_TRUE(Xdo("mousemove --window " + id_ + " 100 120"));
  EXPECT_TRUE(PumpUntil([&] { return !moves.empty() && moves.back() == std::make_pair(100, 120); }));
  EXPECT_EQ(MouseX(), 100);
  EXPECT_EQ(MouseY(), 120);
  EXPECT_EQ(MouseSpeedX(), 100 - x0);
  EXPECT_EQ(MouseSpeedY(), 120 - y0);
  while (PollEvent()) EXPECT_NE(EventID(), EVENT_MOUSEMOVE);

  ASSERT_TRUE(Xdo("click 3"));
  EXPECT_TRUE(PumpUntil([] { return IsMouseDown(MOUSE_RIGHT) == 0 && MouseHitCount(MOUSE_RIGHT) == 1; }));

  MoveMouseTo(160, 120);  // the position reads back at once, and the pointer really moves
  EXPECT_EQ(MouseX(), 160);
  EXPECT_EQ(MouseSpeedX(), 60);
  EXPECT_TRUE(PumpUntil([&] { return !moves.empty() && moves.back() == std::make_pair(160, 120); }));

  EXPECT_FALSE(AppTerminateRequested());
  ASSERT_TRUE(Xdo("key --window " + id_ + " alt+F4"));
  bool terminated = false;
  EXPECT_TRUE(PumpUntil([&] { return terminated = terminated || AppTerminateRequested(); }));
  RemoveHook(EmitEventHook(), h);
}

}  // namespace
