// The built demo from end to end, under an X server of its own (1280 x 720, 24-bit, so the
// launcher lists that mode) with real input from xdotool: the launcher's list and Launch button,
// the level's statistics, screenshots around mouse look, a step, a turn and the torch, and the
// two ways out (Esc, Alt-F4). Every wait is bounded and waits on something the program shows.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/pixmap.h"
#include "framework/runtime.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Waits until cond() holds; false after the timeout.
template <class Cond>
bool WaitFor(Cond cond, int seconds) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (!cond()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Starts a program with its output in files; returns its process id.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir, const std::string& display,
            const std::string& out, const std::string& err) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    setenv("DISPLAY", display.c_str(), 1);
    // The demo frees nothing at exit (the engine's objects live until the process ends), so a
    // sanitizer build checks it for memory errors, not for what exit leaves allocated.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// The exit code of the process, waiting up to the timeout; -1000 when it is still running.
int WaitExit(pid_t pid, int seconds) {
  int status = 0;
  const bool done = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
  if (!done) return -1000;
  if (WIFEXITED(status)) return static_cast<int8_t>(WEXITSTATUS(status));
  return -2000 - WTERMSIG(status);
}

// A screenshot's brightness: the mean over the picture and its centre, and the mean difference
// between pixels four apart in a row (textured pictures have edges everywhere).
struct Shot {
  double mean = 0, centre = 0, contrast = 0;
  std::vector<uint8_t> grey;
  int w = 0, h = 0;
};

Shot Analyse(const std::string& png) {
  Shot s;
  InitPngLoaderModule();
  TPixmapPtr p = LoadPixmap(png);
  if (!p) return s;
  s.w = p->width, s.h = p->height;
  s.grey.resize(static_cast<size_t>(s.w) * s.h);
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      const uint32_t c = ReadPixel(p, x, y);
      s.grey[static_cast<size_t>(y) * s.w + x] = static_cast<uint8_t>((((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3);
    }
  }
  double sum = 0, centre = 0, contrast = 0;
  int centre_n = 0, contrast_n = 0;
  for (int y = 100; y < s.h; ++y) {  // below the status lines
    for (int x = 0; x < s.w; ++x) {
      const int v = s.grey[static_cast<size_t>(y) * s.w + x];
      sum += v;
      if (std::abs(x - s.w / 2) < s.w / 6 && std::abs(y - s.h / 2) < s.h / 6) centre += v, ++centre_n;
      // Brick joints and flagstone edges a few pixels apart; a flat colour has none.
      if (x + 4 < s.w) contrast += std::abs(v - s.grey[static_cast<size_t>(y) * s.w + x + 4]), ++contrast_n;
    }
  }
  s.mean = sum / (static_cast<double>(s.w) * (s.h - 100));
  s.centre = centre / std::max(centre_n, 1);
  s.contrast = contrast / std::max(contrast_n, 1);
  return s;
}

// Mean absolute difference between two screenshots of the same size.
double Difference(const Shot& a, const Shot& b) {
  if (a.grey.size() != b.grey.size() || a.grey.empty()) return 0;
  double d = 0;
  for (size_t i = 0; i < a.grey.size(); ++i) d += std::abs(a.grey[i] - b.grey[i]);
  return d / static_cast<double>(a.grey.size());
}

std::map<std::string, long> Manifest() {
  std::map<std::string, long> values;
  std::ifstream f(ASSET_MANIFEST);
  std::string kind;
  long n = 0;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    if (s >> kind >> n) values[kind] = n;
  }
  return values;
}

// The number after a statistics label, or -1.
long Statistic(const std::string& out, const std::string& label) {
  const size_t at = out.find(label);
  if (at == std::string::npos) return -1;
  return std::atol(out.c_str() + at + label.size());
}

// The process that holds the X server lock of a display number, or 0.
pid_t LockHolder(int display) {
  return static_cast<pid_t>(std::atol(ReadText("/tmp/.X" + std::to_string(display) + "-lock").c_str()));
}

class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(TEST_OUTPUT_DIR) / "demo_run" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
    for (int n = 70; n < 100 && display_.empty(); ++n) {
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      const std::string d = ":" + std::to_string(n);
      xvfb_ = Spawn({"Xvfb", d, "-screen", "0", "1280x720x24", "-nolisten", "tcp"}, "", d, "/dev/null", "/dev/null");
      // Two tests may start a server on one number at once; the display is ours only when the
      // server that answers is the one we started, as its lock file says.
      if (WaitFor([&] { return Xdo(d, "getdisplaygeometry"); }, 10) && LockHolder(n) == xvfb_) {
        display_ = d;
      } else {
        StopXvfb();
      }
    }
    if (display_.empty()) FAIL() << "no X server could be started (Xvfb)";
  }
  void TearDown() override {
    if (game_ > 0 && WaitExit(game_, 0) == -1000) kill(-game_, SIGKILL), WaitExit(game_, 10);
    StopXvfb();
  }
  void StopXvfb() {
    if (xvfb_ <= 0) return;
    kill(-xvfb_, SIGTERM);
    WaitExit(xvfb_, 10);
    xvfb_ = 0;
  }
  static bool Xdo(const std::string& display, const std::string& args) {
    return std::system(("DISPLAY=" + display + " timeout 20 xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
  }
  bool X(const std::string& args) { return Xdo(display_, args); }
  std::string XOut(const std::string& args) {
    std::string out;
    if (FILE* p = popen(("DISPLAY=" + display_ + " timeout 20 xdotool " + args + " 2>/dev/null").c_str(), "r")) {
      char buf[256];
      while (fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
  std::string Out() const { return ReadText((dir_ / "out.txt").string()); }
  std::string Err() const { return ReadText((dir_ / "err.txt").string()); }
  bool WaitForOutput(const std::string& text, int seconds) {
    return WaitFor([&] { return Out().find(text) != std::string::npos || WaitExit(game_, 0) != -1000; }, seconds) &&
           Out().find(text) != std::string::npos;
  }
  Shot Screenshot(const std::string& name) {
    const std::string path = (dir_ / (name + ".png")).string();
    std::system(("DISPLAY=" + display_ + " timeout 20 import -window root '" + path + "' >/dev/null 2>&1").c_str());
    return Analyse(path);
  }
  // Standard error holds no runtime error, crash or sanitizer report (the audio and GL libraries
  // may write their own notes there).
  void ExpectNoRuntimeError() {
    const std::string err = Err();
    for (const char* fault : {"Couldn't find BSP file!", "not a valid Q3BSP file", "wrong version number",
                              "Maximum Vertices", "Error reading from stream", "Attempt to call", "EXCEPTION_",
                              "runtime error:", "Sanitizer", "terminate called"}) {
      EXPECT_EQ(err.find(fault), std::string::npos) << err;
    }
  }
  // Starts the game, picks 1280x720 in the launcher and presses Launch.
  void StartAndLaunch() {
    game_ = Spawn({QUELLMOOR_EXE}, fs::path(QUELLMOOR_EXE).parent_path().string(), display_,
                  (dir_ / "out.txt").string(), (dir_ / "err.txt").string());
    std::string window;
    ASSERT_TRUE(WaitFor(
        [&] {
          window = XOut("search --name 'Quellmoor Remake Demo'");
          return !window.empty();
        },
        60))
        << "the launcher did not open\n" << Err();
    window = window.substr(0, window.find('\n'));
    Pause(1000);  // the launcher draws its gadgets
    // The panel stands at 10, 310 with its client area 2 in and 16 down (border and title); the
    // combo box at 250, 10 (300 x 32) in it: open it and take the item.
    ASSERT_TRUE(X("mousemove --window " + window + " 412 352 click 1"));
    Pause(500);
    ASSERT_TRUE(X("key Return"));
    Pause(500);
    ASSERT_TRUE(X("mousemove --window " + window + " 340 388 click 1"));  // "Launch Demo" at 264, 50
  }
  fs::path dir_;
  std::string display_;
  pid_t xvfb_ = 0, game_ = 0;
};

TEST_F(DemoRun, LaunchWalkLookTorchAndEsc) {
  StartAndLaunch();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitForOutput("Parsing maps/castle1/castle1.bsp", 60)) << Out() << Err();
  // Mouse look off before the first frame: the view stays on the start's facing, east.
  X("key Tab");
  ASSERT_TRUE(WaitForOutput("Total Build Time:", 300)) << Out() << Err();
  const std::string out = Out();
  const auto manifest = Manifest();
  EXPECT_NE(out.find("Final Map statistics:"), std::string::npos);
  EXPECT_EQ(Statistic(out, "Total BSP Models:       "), manifest.at("bsp_models"));
  EXPECT_EQ(Statistic(out, "Total BSP Triangles:    "), 1394);  // the manifest's 1,464 without the sky
  EXPECT_EQ(Statistic(out, "Total BSP Vertices:     "), 3 * 1394);
  EXPECT_EQ(Statistic(out, "Alpha BSP Level Meshes: "), 1);
  int lightmaps = 0;
  for (size_t at = out.find("Found maps/castle1/lm_"); at != std::string::npos;
       at = out.find("Found maps/castle1/lm_", at + 1)) {
    ++lightmaps;
  }
  EXPECT_EQ(lightmaps, manifest.at("bsp_lightmaps"));
  EXPECT_NE(out.find(" " + std::to_string(manifest.at("bsp_entities")) + " Entities found."), std::string::npos);

  // On a loaded machine the first frames of the sanitized build can take seconds: each picture
  // is taken again until it shows what it should, within a generous time.
  Shot start;
  WaitFor([&] { return (start = Screenshot("1-start")).mean > 8; }, 60);
  EXPECT_GT(start.mean, 8) << "the picture is black";
  EXPECT_GT(start.contrast, 0.8) << "the picture has no texture";

  X("keydown w");
  Pause(150);
  X("keyup w");
  Shot step;
  WaitFor([&] { return Difference(start, step = Screenshot("2-step")) > 3; }, 30);
  Pause(4000);  // the step's glide ends
  step = Screenshot("2-step");
  X("keydown a");
  Pause(150);
  X("keyup a");
  Shot turn;
  WaitFor([&] { return Difference(step, turn = Screenshot("3-turn")) > 3; }, 30);
  EXPECT_GT(Difference(start, step), 3) << "a step changes the picture";
  EXPECT_GT(Difference(step, turn), 3) << "a turn changes the picture";

  // The torch, off since the first frame, lights the middle of the view; lightning flashes come
  // and go, so the darker of several shots is compared.
  double off = 1e9, on = 1e9, brightest = -1;
  std::string brightest_name;
  for (int i = 0; i < 4; ++i, Pause(400)) off = std::min(off, Screenshot("4-torch-off-" + std::to_string(i)).centre);
  X("click 3");
  // The torch counts as on when three shots in a row are brighter than the darkest with it off;
  // on a loaded machine the frame that shows it may come seconds later.
  std::deque<double> last;
  int taken = 0;
  WaitFor(
      [&] {
        const std::string name = "5-torch-on-" + std::to_string(taken++);
        const Shot shot = Screenshot(name);
        if (shot.mean > brightest) brightest = shot.mean, brightest_name = name;
        last.push_back(shot.centre);
        if (last.size() > 3) last.pop_front();
        on = *std::min_element(last.begin(), last.end());
        return last.size() == 3 && on > off + 5;
      },
      60);
  EXPECT_GT(on, off + 5) << "torch off " << off << ", on " << on;
  // DEMO_SCREENSHOT=file keeps the brightest torch-lit shot there, at 960x540 in 256 colours (the
  // picture the README shows).
  if (const char* keep = std::getenv("DEMO_SCREENSHOT"); keep && *keep) {
    const std::string from = (dir_ / (brightest_name + ".png")).string();
    EXPECT_EQ(std::system(("convert '" + from + "' -resize 960x540 -colors 256 -define png:compression-level=9 '" +
                           std::string(keep) + "'").c_str()),
              0);
  }

  X("key Escape");
  EXPECT_EQ(WaitExit(game_, 30), 0) << Err();
  game_ = 0;
  ExpectNoRuntimeError();
}

TEST_F(DemoRun, AltF4Ends) {
  StartAndLaunch();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitForOutput("Total Build Time:", 300)) << Out() << Err();
  Pause(2000);
  X("key alt+F4");
  EXPECT_EQ(WaitExit(game_, 30), 0) << Err();
  game_ = 0;
  ExpectNoRuntimeError();
}

}  // namespace
