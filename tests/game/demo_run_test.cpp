// The built demo from end to end, under an X server of its own (1280 x 720, 24-bit, so the
// launcher lists that mode) with real input from xdotool: the launcher's list and Launch button,
// the level's statistics, the first view, mouse look measured against the status lines and
// against the views the keys give, a turn, the torch and a step, and the ways out (Esc, Alt-F4,
// and from the launcher Cancel, its close box and a terminate request).
//
// Nothing here waits a fixed time before acting: every action waits for what the program shows
// (a window mapped, gadgets drawn, a list open, a status word, a picture that changed or came
// back), each wait has a generous deadline, and a wait that runs out says what it saw last.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/pixmap.h"
#include "framework/runtime.h"
#include "support/process_folder.h"
#include "support/wait.h"
#include "x_close_request.h"

namespace fs = std::filesystem;

namespace {

// Deadlines: a sanitized build on two loaded cores may take this long for what takes a second
// on a quiet machine.
constexpr int kWindowSeconds = 120;
constexpr int kShowSeconds = 90;
constexpr int kLoadSeconds = 400;
// A helper (xdotool, a screenshot) that takes longer than this has hung: on two loaded cores a
// screenshot of the screen has taken more than 20 seconds.
constexpr int kToolSeconds = 90;

// The game's screen, its middle (where mouse look keeps the pointer), and its mouse-look rate:
// 0.1125 degrees of look angle a pixel, and the camera turns by twice the look angle.
constexpr int kScreenW = 1280, kScreenH = 720;
constexpr int kMidX = kScreenW / 2, kMidY = kScreenH / 2;
constexpr double kCameraDegreesPerPixel = 2 * 0.1125;
// Looking down by this many pixels pitches the camera 78.75 degrees: the top of the view (29.4
// degrees above its middle) meets the floor 62 units ahead, short of a wall in the next cell's
// edge 64 units away, so the floor fills the view where a level camera sees a wall.
constexpr int kLookDown = 350;
// Looking right by this many pixels turns the camera 36 degrees: well away from the view ahead,
// short of the 45 degrees at which the facing word turns.
constexpr int kLookAside = 160;

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The last n lines of a text.
std::string LastLines(const std::string& text, int n) {
  size_t at = text.size();
  while (n-- > 0 && at > 0) {
    const size_t nl = text.rfind('\n', at - 1);
    at = nl == std::string::npos ? 0 : nl;
  }
  return text.substr(at);
}

using testwait::WaitFor;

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

// A screenshot: grey levels, which pixels are pure white (the status text), and the brightness
// of the picture below the status lines and of its centre.
struct Shot {
  std::string path;
  int w = 0, h = 0;
  std::vector<uint8_t> grey, white;
  double mean = 0, centre = 0;
  uint32_t At(int x, int y) const { return grey[static_cast<size_t>(y) * w + x]; }
  bool White(int x, int y) const { return white[static_cast<size_t>(y) * w + x] != 0; }
};

constexpr int kStatusBottom = 100;  // the six status lines end above this row

Shot Analyse(const std::string& png) {
  Shot s;
  s.path = png;
  InitPngLoaderModule();
  TPixmapPtr p = LoadPixmap(png);
  if (!p) return s;
  s.w = p->width, s.h = p->height;
  s.grey.resize(static_cast<size_t>(s.w) * s.h);
  s.white.resize(s.grey.size());
  double sum = 0, centre = 0;
  int centre_n = 0;
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      const uint32_t c = ReadPixel(p, x, y) & 0xFFFFFF;
      const size_t i = static_cast<size_t>(y) * s.w + x;
      s.grey[i] = static_cast<uint8_t>((((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3);
      s.white[i] = c == 0xFFFFFF;
      if (y < kStatusBottom) continue;
      sum += s.grey[i];
      if (std::abs(x - s.w / 2) < s.w / 6 && std::abs(y - s.h / 2) < s.h / 6) centre += s.grey[i], ++centre_n;
    }
  }
  if (s.h > kStatusBottom) s.mean = sum / (static_cast<double>(s.w) * (s.h - kStatusBottom));
  s.centre = centre / std::max(centre_n, 1);
  return s;
}

// Every picture check prints its figure beside its threshold, one line in one form that a log
// can be searched for ("picture check: "), so that a slow run shows how close each check came.
bool PictureCheck(const std::string& name, double figure, double threshold, bool above) {
  std::printf("picture check: %s %.4f (threshold %.4f, must be %s)\n", name.c_str(), figure, threshold,
              above ? "above" : "below");
  std::fflush(stdout);
  return above ? figure > threshold : figure < threshold;
}
bool Above(const std::string& name, double figure, double threshold) { return PictureCheck(name, figure, threshold, true); }
bool Below(const std::string& name, double figure, double threshold) { return PictureCheck(name, figure, threshold, false); }

// How alike two views are: the normalised correlation of their edge strengths below the status
// lines, taken between the means of 8 x 8 blocks on a log scale of grey. The blocks make a shift
// of a pixel or two count for little (mouse look and Tab may leave the camera a fraction of a
// degree apart); the log makes light that scales a region (the torch's cone, a lightning flash,
// which washes every surface and the windows' surroundings most) leave its edges as they were.
// The same view with or without a flash scores above 0.8, views 45 degrees apart or one of a
// wall and one of the floor near 0.
constexpr int kBlock = 8;
std::vector<float> Edges(const Shot& s) {
  const int bw = s.w / kBlock, bh = (s.h - kStatusBottom) / kBlock;
  std::vector<double> sums(static_cast<size_t>(std::max(bw * bh, 0)));
  for (int y = kStatusBottom; y < kStatusBottom + bh * kBlock; ++y)
    for (int x = 0; x < bw * kBlock; ++x)
      sums[static_cast<size_t>((y - kStatusBottom) / kBlock) * bw + x / kBlock] += s.At(x, y);
  std::vector<float> level(sums.size());
  for (size_t i = 0; i < sums.size(); ++i) level[i] = static_cast<float>(std::log(4 + sums[i] / (kBlock * kBlock)));
  std::vector<float> e;
  for (int y = 0; y + 1 < bh; ++y)
    for (int x = 0; x + 1 < bw; ++x) {
      const size_t i = static_cast<size_t>(y) * bw + x;
      e.push_back(std::abs(level[i + 1] - level[i]) + std::abs(level[i + bw] - level[i]));
    }
  return e;
}
double Likeness(const Shot& a, const Shot& b) {
  if (a.grey.size() != b.grey.size() || a.grey.empty()) return 0;
  const std::vector<float> u = Edges(a), v = Edges(b);
  double su = 0, sv = 0, suu = 0, svv = 0, suv = 0;
  const double n = static_cast<double>(u.size());
  for (size_t i = 0; i < u.size(); ++i) su += u[i], sv += v[i], suu += u[i] * u[i], svv += v[i] * v[i], suv += u[i] * v[i];
  const double cov = suv / n - su / n * sv / n;
  const double vu = suu / n - su / n * su / n, vv = svv / n - sv / n * sv / n;
  return vu > 0 && vv > 0 ? cov / std::sqrt(vu * vv) : 0;
}

constexpr double kSameView = 0.6, kOtherView = 0.3;

// How much a view shows: the spread (standard deviation) of its edge strengths below the status
// lines; 0 for a blank frame, a flat one or no picture at all.
double Detail(const Shot& s) {
  if (s.h <= kStatusBottom + 2 * kBlock) return 0;
  const std::vector<float> e = Edges(s);
  double sum = 0, squares = 0;
  for (const float v : e) sum += v, squares += v * v;
  const double n = static_cast<double>(e.size());
  return std::sqrt(std::max(squares / n - sum / n * sum / n, 0.0));
}
// Views of the level score 0.1 to 0.2, with the torch off or on.
constexpr double kShownDetail = 0.02;

// A logged check that a picture shows a view: a missing, blank or flat picture is unlike every
// view and would pass a check for another one.
bool ShowsAView(const std::string& name, const Shot& s) {
  if (s.grey.empty()) {
    ADD_FAILURE() << name << ": there is no picture (" << s.path << " could not be taken)";
    return false;
  }
  if (Above(name + " (detail)", Detail(s), kShownDetail)) return true;
  ADD_FAILURE() << name << ": the picture is blank or flat below the status lines: " << s.path;
  return false;
}
// Logged checks that two views are alike or unlike (see Likeness); both pictures must show one.
bool ViewsCompare(const std::string& name, const Shot& a, const Shot& b, bool alike) {
  const bool shown = ShowsAView(name + ", " + fs::path(a.path).filename().string(), a);
  const bool also_shown = ShowsAView(name + ", " + fs::path(b.path).filename().string(), b);
  return PictureCheck(name + " (likeness)", Likeness(a, b), alike ? kSameView : kOtherView, alike) && shown &&
         also_shown;
}
bool Alike(const std::string& name, const Shot& a, const Shot& b) { return ViewsCompare(name, a, b, true); }
bool Unlike(const std::string& name, const Shot& a, const Shot& b) { return ViewsCompare(name, a, b, false); }

// The status text's character cells: 8 pixels wide, a line every 15 pixels.
struct Cell {
  int column, line;
};
// What a status character cell shows: its pure-white pixels.
std::vector<uint8_t> Glyph(const Shot& s, Cell c) {
  std::vector<uint8_t> g;
  if (s.white.empty()) return g;
  for (int y = c.line * 15; y < c.line * 15 + 15; ++y)
    for (int x = c.column * 8; x < c.column * 8 + 8; ++x) g.push_back(s.White(x, y));
  return g;
}
// Whether a cell is lit enough for a letter.
bool Lit(const std::vector<uint8_t>& g) { return std::count(g.begin(), g.end(), 1) >= 6; }
// The pixels in which two cells differ; all of them when the first is too little lit for a letter.
int GlyphDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || !Lit(a)) return 8 * 15;
  int differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  return differ;
}
constexpr int kGlyphSlack = 2;  // pixels two drawings of one letter may differ in
bool SameGlyph(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { return GlyphDifference(a, b) <= kGlyphSlack; }
// A logged check that a cell shows the letter, or another one.
bool ShowsGlyph(const std::string& name, const std::vector<uint8_t>& cell, const std::vector<uint8_t>& letter) {
  return Below(name + " (glyph difference)", GlyphDifference(cell, letter), kGlyphSlack + 1);
}
// A blank cell differs from every letter: both cells must show one.
bool ShowsOtherGlyph(const std::string& name, const std::vector<uint8_t>& cell, const std::vector<uint8_t>& letter) {
  const bool other = Above(name + " (glyph difference)", GlyphDifference(cell, letter), kGlyphSlack);
  if (Lit(cell) && Lit(letter)) return other;
  ADD_FAILURE() << name << ": " << (Lit(cell) ? "the letter it is told from" : "the cell")
                << " shows no letter (a blank or missing picture)";
  return false;
}
// Known letters in the status lines: "FPS [...", "Next Lighting in..: ".
constexpr Cell kLetterF{0, 0}, kLetterS{2, 0}, kLetterN{0, 4};
// The compass word after "Player Orientation: ", and the torch word after "Torchlight Status.: ".
constexpr Cell kCompass{20, 2}, kTorchWord{21, 3};
bool CompassIs(const Shot& s, Cell letter) { return SameGlyph(Glyph(s, kCompass), Glyph(s, letter)); }
// "OFF" or "ON": the second letter tells.
bool TorchOn(const Shot& s) { return SameGlyph(Glyph(s, kTorchWord), Glyph(s, kLetterN)); }
bool TorchOff(const Shot& s) { return SameGlyph(Glyph(s, kTorchWord), Glyph(s, kLetterF)); }
// The white pixels of one status line.
std::vector<uint8_t> StatusLine(const Shot& s, int line) {
  std::vector<uint8_t> g;
  for (int c = 0; c < 50 && !s.white.empty(); ++c) {
    const auto part = Glyph(s, {c, line});
    g.insert(g.end(), part.begin(), part.end());
  }
  return g;
}
// The six status lines are drawn: the first letter and the compass word lit, and text enough.
bool StatusShown(const Shot& s) {
  return s.h > kStatusBottom && Lit(Glyph(s, {0, 0})) && Lit(Glyph(s, kCompass)) &&
         std::count(s.white.begin(), s.white.begin() + static_cast<long>(s.w) * 90, 1) > 500;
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

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

const char* const kTitle = "Quellmoor Remake Demo";

class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testfiles::ProcessFolder("demo_run") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
    for (int n = 70; n < 100 && display_.empty(); ++n) {
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      const std::string d = ":" + std::to_string(n);
      // Without -noreset the server starts afresh each time its last client leaves, as each of
      // the test's queries does before the game connects; a connection made during such a reset
      // is cut (the game's video then finds no display and its launcher lists no size).
      xvfb_ = Spawn({"Xvfb", d, "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-noreset"}, "", d, "/dev/null", "/dev/null");
      // Two tests may start a server on one number at once; the display is ours only when the
      // server that answers is the one we started, as its lock file says.
      if (WaitFor([&] { return Xdo(d, "getdisplaygeometry"); }, 30) && LockHolder(n) == xvfb_) {
        display_ = d;
      } else {
        StopXvfb();
      }
    }
    if (display_.empty()) FAIL() << "no X server could be started (Xvfb)";
  }
  void TearDown() override {
    StopGame();
    StopXvfb();
  }
  void StopGame() {
    if (game_ > 0 && WaitExit(game_, 0) == -1000) kill(-game_, SIGKILL), WaitExit(game_, 10);
    game_ = 0;
  }
  void StopXvfb() {
    if (xvfb_ <= 0) return;
    kill(-xvfb_, SIGTERM);
    WaitExit(xvfb_, 10);
    xvfb_ = 0;
  }
  static bool Xdo(const std::string& display, const std::string& args) {
    return std::system(("DISPLAY=" + display + " timeout " + std::to_string(kToolSeconds) + " xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
  }
  bool X(const std::string& args) { return Xdo(display_, args); }
  std::string XOut(const std::string& args) {
    std::string out;
    if (FILE* p = popen(("DISPLAY=" + display_ + " timeout " + std::to_string(kToolSeconds) + " xdotool " + args + " 2>/dev/null").c_str(), "r")) {
      char buf[256];
      while (fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
  std::string Out() const { return ReadText((dir_ / "out.txt").string()); }
  std::string Err() const { return ReadText((dir_ / "err.txt").string()); }
  // What the test saw last, for a wait that ran out.
  std::string Seen() const {
    return "\nlast screenshot: " + last_shot_ + "\nlast lines of standard output:\n" + LastLines(Out(), 8) +
           "\nlast lines of standard error:\n" + LastLines(Err(), 8);
  }
  bool Running() { return game_ > 0 && WaitExit(game_, 0) == -1000; }
  // Where the pointer is, the top-level windows and what each of the game's threads is doing,
  // for a wait on the launcher that ran out.
  std::string ProcessState() {
    std::string state = "\npointer: " + XOut("getmouselocation") + "\ntop-level windows:";
    for (const auto& w : VisibleWindows("--maxdepth 1 --name ''")) state += " " + w;
    state += "\nthreads (state, kernel wait):";
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(game_) + "/task", ec)) {
      const std::string stat = ReadText((task.path() / "stat").string());
      const size_t close = stat.rfind(')');
      state += "\n  " + task.path().filename().string() + " " + stat.substr(stat.find('('), close == std::string::npos ? 0 : close + 3 - stat.find('(')) +
               " " + ReadText((task.path() / "wchan").string());
    }
    return state;
  }
  bool WaitForOutput(const std::string& text, int seconds) {
    return WaitFor([&] { return Out().find(text) != std::string::npos || !Running(); }, seconds) &&
           Out().find(text) != std::string::npos;
  }
  // A screenshot, taken again while the capture fails or leaves a picture that does not load
  // (one cut short), so that no check judges part of a picture. One that cannot be taken at all
  // fails the test here, and comes back empty (with its path).
  Shot Screenshot(const std::string& name, const std::string& window = "root") {
    const std::string path = (dir_ / (name + ".png")).string();
    const std::string command = "DISPLAY=" + display_ + " timeout " + std::to_string(kToolSeconds) + " import -window " +
                                window + " '" + path + "' >/dev/null 2>&1";
    Shot s;
    const bool taken = WaitFor(
        [&] {
          fs::remove(path);
          const bool captured = std::system(command.c_str()) == 0;
          s = Analyse(path);
          return captured && !s.grey.empty();
        },
        kShowSeconds);
    last_shot_ = path;
    if (!taken) {
      s = Shot{};
      s.path = path;
      ADD_FAILURE() << "no screenshot " << name << " of window " << window << " could be taken" << Seen();
    }
    return s;
  }
  // Screenshots until one satisfies done(); the last one taken.
  Shot ShotUntil(const std::string& name, const std::function<bool(const Shot&)>& done, bool* ok,
                 const std::string& window = "root") {
    Shot s;
    int taken = 0;
    *ok = WaitFor(
        [&] {
          s = Screenshot(name + (taken++ == 0 ? "" : "-" + std::to_string(taken - 1)), window);
          return done(s) || !Running();
        },
        kShowSeconds) &&
          done(s);
    return s;
  }
  std::vector<std::string> VisibleWindows(const std::string& search) { return Lines(XOut("search --onlyvisible " + search)); }
  // The launcher's window: the widget toolkit's window with the game's title; "" when none.
  std::string Launcher() {
    for (const auto& w : VisibleWindows("--class FLTK"))
      if (XOut("getwindowname " + w).rfind(kTitle, 0) == 0) return w;
    return "";
  }
  std::pair<int, int> Pointer() {
    int x = -1, y = -1;
    std::sscanf(XOut("getmouselocation").c_str(), "x:%d y:%d", &x, &y);
    return {x, y};
  }

  // Starts the game and waits for its launcher: the window mapped and its gadgets drawn (the
  // combo box's white field, the dark text of both buttons). Returns the launcher's window.
  std::string OpenLauncher() {
    game_ = Spawn({QUELLMOOR_EXE}, fs::path(QUELLMOOR_EXE).parent_path().string(), display_,
                  (dir_ / "out.txt").string(), (dir_ / "err.txt").string());
    std::string window;
    if (!WaitFor([&] { return !(window = Launcher()).empty() || !Running(); }, kWindowSeconds) || window.empty()) {
      ADD_FAILURE() << "the launcher did not open" << Seen();
      return "";
    }
    // The panel stands at 10, 310 with its client area 2 in and 16 down (border and title); in
    // it the combo box at 250, 10 (300 x 32) and the buttons at 264, 50 and 408, 50 (128 x 24).
    const auto count = [](const Shot& s, int x0, int y0, int x1, int y1, const std::function<bool(int, int)>& is) {
      int n = 0;
      for (int y = y0; y < y1 && y < s.h; ++y)
        for (int x = x0; x < x1 && x < s.w; ++x) n += is(x, y);
      return n;
    };
    // Drawn, the field shows some 6,900 white pixels of its 7,728 and the button texts some 330
    // and 110 dark ones; until then the field is not white.
    const auto field = [&](const Shot& s) { return count(s, 264, 338, 540, 366, [&](int x, int y) { return s.White(x, y); }); };
    const auto dark = [&](const Shot& s, int x0, int x1) {
      return count(s, x0, 378, x1, 398, [&](int x, int y) { return s.At(x, y) < 64; });
    };
    bool drawn = false;
    const Shot shown = ShotUntil(
        "launcher",
        [&](const Shot& s) { return s.w >= 800 && field(s) > 2000 && dark(s, 278, 400) > 30 && dark(s, 422, 544) > 20; },
        &drawn, window);
    Above("launcher combo box field, white pixels", field(shown), 2000);
    Above("launcher Launch text, dark pixels", dark(shown, 278, 400), 30);
    Above("launcher Cancel text, dark pixels", dark(shown, 422, 544), 20);
    // The screenshot names the window, as it was drawn.
    if (!drawn) ADD_FAILURE() << "the launcher's gadgets were not drawn" << Seen();
    return drawn ? window : "";
  }
  void Click(const std::string& window, int x, int y) {
    ASSERT_TRUE(X("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
  }
  // Opens the combo box's list, takes the highlighted item (1280x720, the desktop's size) and
  // presses "Launch Demo"; returns when the launcher is gone and the game's window is mapped.
  // The list opens with the button held down: a loaded launcher can map the list more than a
  // second after the press, and a release that late reads as a choice, which closes the list at
  // once. Held, the list stays open until the test takes its item with the keyboard.
  void PickAndLaunch(const std::string& window) {
    const auto before = VisibleWindows("--maxdepth 1 --name ''");
    ASSERT_TRUE(X("mousemove --window " + window + " 412 352 mousedown 1"));
    std::string list;
    const bool opened = WaitFor(
        [&] {
          for (const auto& w : VisibleWindows("--maxdepth 1 --name ''"))
            if (std::find(before.begin(), before.end(), w) == before.end()) list = w;
          return !list.empty();
        },
        kShowSeconds);
    if (!opened) {
      Screenshot("list-missing");
      X("mouseup 1");
    }
    ASSERT_TRUE(opened) << "the combo box's list did not open" << Seen() << ProcessState();
    ASSERT_TRUE(X("key Return"));
    const bool closed = WaitFor(
        [&] {
          const auto now = VisibleWindows("--maxdepth 1 --name ''");
          return std::find(now.begin(), now.end(), list) == now.end();
        },
        kShowSeconds);
    ASSERT_TRUE(X("mouseup 1"));
    ASSERT_TRUE(closed) << "the list did not close" << Seen();
    Click(window, 340, 388);  // "Launch Demo"
    ASSERT_TRUE(WaitFor([&] { return (Launcher().empty() && !VisibleWindows("--class quellmoor").empty()) || !Running(); },
                        kWindowSeconds) &&
                Running())
        << "the launcher did not give way to the game's window" << Seen();
  }
  void StartAndLaunch() {
    const std::string window = OpenLauncher();
    if (!window.empty()) PickAndLaunch(window);
  }
  // Waits for the level's statistics and the first frame: the status lines over a picture.
  Shot FirstView() {
    bool ok = false;
    if (!WaitForOutput("Total Build Time:", kLoadSeconds)) {
      ADD_FAILURE() << "the level did not load" << Seen();
      return {};
    }
    Shot first = ShotUntil("first-view", [](const Shot& s) { return StatusShown(s) && s.mean > 4; }, &ok);
    Above("first view, mean grey", first.mean, 4);
    if (!ok) ADD_FAILURE() << "no frame with the status lines" << Seen();
    return first;
  }
  // A point in the game's frames: the torch switched by the right button and back, each waited
  // for in the status line. The picture returned shows a frame that took every input sent before
  // the call, with the torch as it was.
  Shot Mark(const std::string& name) {
    Shot s = Screenshot(name);
    const bool was_on = TorchOn(s);
    for (int i = 0; i < 2; ++i) {
      X("click 3");
      bool ok = false;
      const bool want_on = i == 0 ? !was_on : was_on;
      s = ShotUntil(name + "-torch" + std::to_string(i), [&](const Shot& t) { return want_on ? TorchOn(t) : TorchOff(t); },
                    &ok);
      EXPECT_TRUE(ok) << "the torch did not switch at " << name << Seen();
    }
    return s;
  }
  // Moves the pointer by dx, dy from the middle of the screen with mouse look on; returns a
  // picture of a frame after the game turned the view and put the pointer back in the middle.
  Shot Look(int dx, int dy, const std::string& name) {
    EXPECT_TRUE(WaitFor([&] { return Pointer() == std::make_pair(kMidX, kMidY); }, kShowSeconds))
        << "the pointer is not in the middle before " << name << Seen();
    X("mousemove " + std::to_string(kMidX + dx) + " " + std::to_string(kMidY + dy));
    EXPECT_TRUE(WaitFor([&] { return Pointer() == std::make_pair(kMidX, kMidY); }, kShowSeconds))
        << "the game did not put the pointer back in the middle after " << name << Seen();
    return Mark(name);
  }
  // Mouse look takes the hook's first pointer event for a position, not a movement: a tiny
  // vertical nudge there and back makes sure that event is behind us (it moves the pitch by at
  // most 0.225 degrees, and the yaw not at all).
  void NudgePointer() {
    X("mousemove " + std::to_string(kMidX) + " " + std::to_string(kMidY + 1));
    X("mousemove " + std::to_string(kMidX) + " " + std::to_string(kMidY));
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
  // Holds a key until the picture shows that the game took it (shown() holds), then lets go;
  // returns the last picture taken.
  Shot HoldKeyUntil(const std::string& key, const std::string& name, const std::function<bool(const Shot&)>& shown) {
    X("keydown " + key);
    bool ok = false;
    const Shot s = ShotUntil(name, shown, &ok);
    X("keyup " + key);
    EXPECT_TRUE(ok) << "the game did not take " << key << Seen();
    return s;
  }

  fs::path dir_;
  std::string display_, last_shot_;
  pid_t xvfb_ = 0, game_ = 0;
};

TEST_F(DemoRun, LaunchWalkLookTorchAndEsc) {
  StartAndLaunch();
  if (HasFailure()) return;
  const Shot first = FirstView();
  if (HasFailure()) return;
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

  // Mouse look is on from the start: the first view faces south (yaw -180), level.
  const auto letter_s = Glyph(first, kLetterS), letter_n = Glyph(first, kLetterN);
  EXPECT_TRUE(ShowsGlyph("first view faces S", Glyph(first, kCompass), letter_s)) << first.path;
  NudgePointer();
  // The camera turns 0.225 degrees a pixel: the facing word turns from S to W at 45 degrees
  // right (200 pixels) and from W to N at 135 (600 pixels).
  const Shot s199 = Look(199, 0, "look-199");
  EXPECT_TRUE(ShowsGlyph("199 pixels right faces S", Glyph(s199, kCompass), letter_s))
      << 199 * kCameraDegreesPerPixel << " degrees right still faces south: " << s199.path;
  EXPECT_TRUE(Unlike("view 199 pixels right against the first", s199, first)) << s199.path;
  const Shot s201 = Look(2, 0, "look-201");
  const auto west = Glyph(s201, kCompass);
  EXPECT_TRUE(ShowsOtherGlyph("201 pixels right leaves S", west, letter_s))
      << 201 * kCameraDegreesPerPixel << " degrees right faces west: " << s201.path;
  EXPECT_TRUE(ShowsOtherGlyph("201 pixels right is not N", west, letter_n)) << s201.path;
  const Shot s599 = Look(398, 0, "look-599");
  EXPECT_TRUE(ShowsGlyph("599 pixels right faces W", Glyph(s599, kCompass), west))
      << 599 * kCameraDegreesPerPixel << " degrees right still faces west: " << s599.path;
  const Shot s601 = Look(2, 0, "look-601");
  EXPECT_TRUE(ShowsGlyph("601 pixels right faces N", Glyph(s601, kCompass), letter_n))
      << 601 * kCameraDegreesPerPixel << " degrees right faces north: " << s601.path;
  // 800 pixels: 180 degrees, due north, still level.
  const Shot north = Look(199, 0, "look-800");
  EXPECT_TRUE(ShowsGlyph("800 pixels right faces N", Glyph(north, kCompass), letter_n)) << north.path;
  // Looking down by kLookDown pixels shows the floor where the wall was; Tab ends mouse look,
  // which levels the camera and turns it to its grid facing, north: the view the mouse made
  // comes back, in the first frame that took the key.
  const Shot down = Look(0, kLookDown, "look-down");
  EXPECT_TRUE(Unlike("view looking down against the level view north", down, north)) << down.path;
  ASSERT_TRUE(X("key Tab"));
  const Shot keyed = Mark("tab-north");
  EXPECT_TRUE(Alike("view after Tab against the level view north", keyed, north))
      << "the view after Tab is not the view the mouse made: " << keyed.path;
  // With mouse look off a moved pointer stays where it is put.
  X("mousemove 700 400");
  Mark("pointer-left");
  EXPECT_EQ(Pointer(), std::make_pair(700, 400));

  // The torch, off since the first frame, lights the middle of the view. Lightning flashes come
  // and go, so the darkest of several shots is compared.
  double off = 1e9;
  EXPECT_TRUE(TorchOff(keyed)) << keyed.path;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "torch-off-" + std::to_string(i);
    const Shot dark = Screenshot(name);
    // A blank frame's black middle would pass for the view without the torch.
    EXPECT_TRUE(ShowsAView(name, dark)) << dark.path;
    off = std::min(off, dark.centre);
  }
  X("click 3");
  bool ok = false;
  std::deque<double> last;
  double on = 0, brightest = -1;
  std::string brightest_path;
  const Shot lit = ShotUntil(
      "torch-on",
      [&](const Shot& s) {
        if (!TorchOn(s)) return false;  // the status still says OFF
        if (s.mean > brightest) brightest = s.mean, brightest_path = s.path;
        last.push_back(s.centre);
        if (last.size() > 3) last.pop_front();
        on = *std::min_element(last.begin(), last.end());
        return last.size() == 3 && on > off + 5;
      },
      &ok);
  EXPECT_TRUE(ok) << "torch off " << off << ", on " << on << Seen();
  Above("torch on: darkest of the last three middles over the darkest with it off", on - off, 5);
  // DEMO_SCREENSHOT=file keeps the brightest torch-lit shot there, at 960x540 in 256 colours (the
  // picture the README shows).
  if (const char* keep = std::getenv("DEMO_SCREENSHOT"); keep && *keep && !brightest_path.empty()) {
    EXPECT_EQ(std::system(("convert '" + brightest_path + "' -resize 960x540 -colors 256 -define png:compression-level=9 '" +
                           std::string(keep) + "'").c_str()),
              0);
  }

  // A left turn by keys, held until the facing word leaves north (the turn is past 45 degrees);
  // then a step, held until the position line changes, which can only start once the turn has
  // ended.
  const Shot turned = HoldKeyUntil("a", "turn", [&](const Shot& s) { return StatusShown(s) && !CompassIs(s, kLetterN); });
  EXPECT_TRUE(ShowsOtherGlyph("turning left leaves N", Glyph(turned, kCompass), letter_n)) << turned.path;
  const auto position = StatusLine(lit, 1);
  HoldKeyUntil("w", "step", [&](const Shot& s) { return StatusLine(s, 1) != position; });

  X("key Escape");
  EXPECT_EQ(WaitExit(game_, kWindowSeconds), 0) << Seen();
  game_ = 0;
  ExpectNoRuntimeError();
}

// The pointer put in a corner while the level loads: the first view is still level
// (the view Tab gives at the grid facing, from a view turned aside and down), then Alt-F4 ends
// the game.
TEST_F(DemoRun, FirstViewIsLevelWhereverThePointerIsAndAltF4Ends) {
  StartAndLaunch();
  if (HasFailure()) return;
  ASSERT_TRUE(WaitForOutput("Parsing maps/castle1/castle1.bsp", kLoadSeconds)) << Seen();
  X("mousemove 3 716");
  const Shot first = FirstView();
  if (HasFailure()) return;
  EXPECT_TRUE(ShowsGlyph("first view faces S", Glyph(first, kCompass), Glyph(first, kLetterS))) << first.path;
  NudgePointer();
  // Looking aside (right, short of the 45 degrees that would turn the facing word) and down,
  // then Tab: levelled and turned back to the grid facing (south), which is the first view when
  // that was level. A Tab that levelled the pitch alone would leave the view turned aside.
  const Shot down = Look(kLookAside, kLookDown, "look-aside-down");
  EXPECT_TRUE(ShowsGlyph("looking aside and down still faces S", Glyph(down, kCompass), Glyph(first, kLetterS)))
      << kLookAside * kCameraDegreesPerPixel << " degrees right still faces south: " << down.path;
  EXPECT_TRUE(Unlike("view looking aside and down against the first view", down, first)) << down.path;
  ASSERT_TRUE(X("key Tab"));
  const Shot keyed = Mark("tab-south");
  EXPECT_TRUE(Alike("view after Tab against the first view", keyed, first))
      << "the first view is not the level view south: " << keyed.path;

  X("key alt+F4");
  EXPECT_EQ(WaitExit(game_, kWindowSeconds), 0) << Seen();
  game_ = 0;
  ExpectNoRuntimeError();
}

// Cancel, the launcher's close box and a terminate request each end the program with code 0
// before any full-screen graphics open.
TEST_F(DemoRun, LauncherWaysOut) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> leave;
  } kWays[] = {
      {"Cancel", [this](const std::string& w) { Click(w, 484, 388); }},  // "Cancel" at 408, 50
      {"close box", [this](const std::string& w) { EXPECT_TRUE(SendCloseRequest(display_, w)); }},
      {"terminate", [this](const std::string&) { kill(game_, SIGTERM); }},
  };
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    const std::string window = OpenLauncher();
    if (window.empty()) return;
    way.leave(window);
    EXPECT_EQ(WaitExit(game_, kWindowSeconds), 0) << Seen();
    EXPECT_EQ(Out().find("Parsing"), std::string::npos) << "no level was loaded";
    StopGame();
    ExpectNoRuntimeError();
  }
}

}  // namespace
