// Runs the demo's frame loop on castle1 for many frames with random but reproducible input (steps,
// turns, mouse look, torch, V/T/Enter/Space, focus changes), as the window system would deliver it.
// After the first frame it prints the time from the launch (graphics, scene set-up) to that
// frame. Every 100 frames it samples the memory the program holds from the allocator (in-use and
// mapped chunks, the GL driver's included) and its resident memory, and drains the GL error flags;
// every 1,000 frames it prints the latest sample. At the end it prints one check line per figure
// (the figure, its bound, the verdict): the trend of the heap in use after the warm-up, judged
// strictly, the trend of resident memory, judged loosely (pages touched for the first time step it
// once), and the GL errors. When every check passed it ends the game through Esc (exit code 0);
// otherwise it exits with 1. Runs too short to show a trend after the warm-up judge GL errors only.
//
//   demo_soak [frames=100000] [seed=12345] [width=800] [height=600]
#include <SDL2/SDL.h>
#include <GL/glew.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "binding/api.h"
#include "binding/global.h"
#include "framework/graphics.h"
#include "framework/runtime.h"
#include "framework/timer.h"
#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/launcher.h"
#include "game/scene_setup.h"
#include "tools/soak/memory_trend.h"

namespace {

constexpr int kSampleEvery = 100;
constexpr int kPrintEvery = 1000;
constexpr int kWarmUpFrames = 5000;
constexpr int kWindowSamples = 10;  // 1,000 frames: one floor each
// The heap in use is judged strictly, its trend fitted through every floor after the warm-up: a
// leak of 1 KB a frame stands for about 7 MB by frame 12,000, while the floors of a heap that
// wobbles by +-5 MB with no trend fit to under 2 MB (the demo's own, to under 100 KB). Resident
// memory is judged loosely, its trend fitted through the later half of the floors: pages touched
// for the first time step it once.
constexpr TrendRule kHeapRule{kWarmUpFrames, kWindowSamples, 3072, TrendFit::kEveryFloor};
constexpr TrendRule kResidentRule{kWarmUpFrames, kWindowSamples, 8192, TrendFit::kLaterHalf};
constexpr int kFewestJudgedFrames = kWarmUpFrames + kMinTrendWindows * kWindowSamples * kSampleEvery;

long ResidentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the program holds from the allocator: chunks in use in every arena and chunks mapped on
// their own.
double HeapKb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / 1024.0;
}

int DrainGlErrors() {
  int count = 0;
  while (glGetError() != GL_NO_ERROR && count < 100) ++count;
  return count;
}

void PushKey(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  SDL_PushEvent(&e);
}

void PushButton(Uint8 button, bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void PushMotion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

void PushFocus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
}

// The input a player might give, drawn from one seeded generator: a held movement key, mouse moves
// while mouse look is on, and the switches. Toggles that slow the frame rate (V-sync, wireframe)
// come back within a few frames.
class Player {
 public:
  Player(unsigned seed, int width, int height) : rng_(seed), width_(width), height_(height) {}

  void Act(int frame) {
    if (held_ != SDL_SCANCODE_UNKNOWN && frame >= release_at_) {
      PushKey(held_, false);
      held_ = SDL_SCANCODE_UNKNOWN;
    }
    if (held_ == SDL_SCANCODE_UNKNOWN && Chance(1, 12)) {
      static const SDL_Scancode kMoves[] = {SDL_SCANCODE_W,  SDL_SCANCODE_A,    SDL_SCANCODE_S,    SDL_SCANCODE_D,
                                            SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT};
      held_ = kMoves[Uniform(0, 7)];
      release_at_ = frame + Uniform(1, 30);
      PushKey(held_, true);
    }
    if (Chance(1, 400)) Tap(SDL_SCANCODE_TAB);
    if (Chance(1, 3)) {
      const int dx = Uniform(-12, 12), dy = Uniform(-8, 8);
      PushMotion(width_ / 2 + dx, height_ / 2 + dy, dx, dy);
    }
    if (Chance(1, 300)) {
      PushButton(SDL_BUTTON_RIGHT, true, width_ / 2, height_ / 2);
      PushButton(SDL_BUTTON_RIGHT, false, width_ / 2, height_ / 2);
    }
    if (Chance(1, 500)) Tap(SDL_SCANCODE_RETURN);
    if (Chance(1, 1500)) Tap(SDL_SCANCODE_T);
    if (Chance(1, 2000)) Schedule(frame, SDL_SCANCODE_V);
    if (Chance(1, 1000)) Schedule(frame, SDL_SCANCODE_SPACE);
    if (Chance(1, 2000)) {
      PushFocus(false);
      refocus_at_ = frame + Uniform(1, 20);
    }
    if (refocus_at_ == frame) PushFocus(true);
    for (auto it = untoggle_.begin(); it != untoggle_.end();) {
      if (it->first == frame) {
        Tap(it->second);
        it = untoggle_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int n, int d) { return Uniform(1, d) <= n; }
  static void Tap(SDL_Scancode code) {
    PushKey(code, true);
    PushKey(code, false);
  }
  // A toggle now and its undo a few frames later.
  void Schedule(int frame, SDL_Scancode code) {
    Tap(code);
    untoggle_.emplace_back(frame + Uniform(1, 60), code);
  }

  std::mt19937 rng_;
  int width_, height_;
  SDL_Scancode held_ = SDL_SCANCODE_UNKNOWN;
  int release_at_ = 0;
  int refocus_at_ = -1;
  std::vector<std::pair<int, SDL_Scancode>> untoggle_;
};

int Argument(int argc, char** argv, int index, int fallback) {
  return argc > index ? std::atoi(argv[index]) : fallback;
}

// Prints one check in one form that a log can be searched for ("soak check: "): the figure beside
// its bound and the verdict; returns whether it passed. The unit, when there is one, comes with
// its leading space.
bool SoakCheck(const std::string& name, double figure, const char* unit, double bound) {
  const bool passed = figure < bound;
  std::printf("soak check: %s %.0f%s (bound %.0f%s, must be below): %s\n", name.c_str(), figure, unit, bound, unit,
              passed ? "passed" : "FAILED");
  return passed;
}

// The trend of one series after the warm-up: its floors, the fitted slope and the check of the
// growth that slope stands for.
bool TrendCheck(const std::string& name, const std::vector<MemorySample>& samples, const TrendRule& rule) {
  const TrendJudgement j = JudgeTrend(samples, rule);
  std::printf("soak: %s after frame %d: floors of %d windows of %d frames from %.0f to %.0f KB; slope through %s %.3f "
              "KB a frame\n",
              name.c_str(), rule.warm_up_frames, j.windows, rule.window_samples * kSampleEvery, j.lowest_floor_kb,
              j.highest_floor_kb, rule.fit == TrendFit::kEveryFloor ? "every floor" : "the later half", j.slope_kb);
  return SoakCheck(name + " growth fitted after the warm-up", j.growth_kb, " KB", rule.bound_kb);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = Argument(argc, argv, 1, 100000);
  const unsigned seed = static_cast<unsigned>(Argument(argc, argv, 2, 12345));
  const int width = Argument(argc, argv, 3, 800), height = Argument(argc, argv, 4, 600);
  if (frames <= 0 || width <= 0 || height <= 0) {
    std::fprintf(stderr, "demo_soak: frames and size must be positive\n");
    return 2;
  }
  std::filesystem::current_path(DEMO_DATA_DIR);

  StartModules();
  GameState& g = Game();
  g.screen_width = width;
  g.screen_height = height;
  // From here on the soak does what the launcher's Launch button starts: full-screen graphics,
  // the scene set-up (level, props, sounds, shaders) and the first frame.
  const auto launched = std::chrono::steady_clock::now();
  InitGraphics3D(width, height, 0, 2, 60, -1, 0);
  *TGlobal::width = GetGraphicsWidth();
  *TGlobal::height = GetGraphicsHeight();
  g.frame_timer = CreateTimer(60);
  g.second_start = Clock();
  SetUpScene();

  Player player(seed, width, height);
  PushKey(SDL_SCANCODE_V, true);  // V-sync off: the soak runs as fast as the frames draw
  PushKey(SDL_SCANCODE_V, false);
  std::vector<MemorySample> heap, resident;
  int gl_errors = 0, errors_since_print = 0;
  const Uint64 start = SDL_GetTicks64();
  for (int frame = 1; frame <= frames; ++frame) {
    player.Act(frame);
    RunFrame();
    PresentFrame();
    if (frame == 1) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - launched);
      std::printf("soak: launch to first frame %lld ms\n", static_cast<long long>(ms.count()));
    }
    if (frame % kSampleEvery != 0 && frame != frames) continue;
    heap.push_back({frame, HeapKb()});
    resident.push_back({frame, static_cast<double>(ResidentKb())});
    errors_since_print += DrainGlErrors();
    if (frame % kPrintEvery != 0 && frame != frames) continue;
    const double seconds = static_cast<double>(SDL_GetTicks64() - start) / 1000.0;
    std::printf("frame %d  resident %.0f KB  heap in use %.0f KB  GL errors %d  %.1f frames/s\n", frame,
                resident.back().kb, heap.back().kb, errors_since_print, frame / (seconds > 0 ? seconds : 1));
    std::fflush(stdout);
    gl_errors += errors_since_print;
    errors_since_print = 0;
  }
  std::printf("soak: %d frames, seed %u, %dx%d; GL errors %d; resident at the end %.0f KB, heap in use %.0f KB\n",
              frames, seed, width, height, gl_errors, resident.back().kb, heap.back().kb);
  bool passed = SoakCheck("GL errors", gl_errors, "", 1);
  if (frames >= kFewestJudgedFrames) {
    passed = TrendCheck("heap in use", heap, kHeapRule) && passed;
    passed = TrendCheck("resident", resident, kResidentRule) && passed;
  } else {
    std::printf("soak: memory not judged: a trend needs %d frames (%d of warm-up)\n", kFewestJudgedFrames,
                kWarmUpFrames);
  }
  if (!passed) {
    std::printf("soak: FAILED\n");
    std::fflush(stdout);
    std::_Exit(1);
  }
  std::printf("soak: passed; ending through Esc\n");
  std::fflush(stdout);
  PushKey(SDL_SCANCODE_ESCAPE, true);
  for (;;) {
    RunFrame();  // ends the program with exit code 0
    PresentFrame();
  }
}
