// Runs the demo's frame loop on castle1 for many frames with random but reproducible input (steps,
// turns, mouse look, torch, V/T/Enter/Space, focus changes), as the window system would deliver it.
// After the first frame it prints the time from the launch (graphics, scene set-up) to that
// frame. Every 1,000 frames it samples resident memory and drains the GL error flags. At the end
// it prints a summary and, when memory stayed flat after the warm-up (runs of at least 6,000
// frames) and no GL error was seen, ends the game through Esc (exit code 0); otherwise it exits
// with 1.
//
//   demo_soak [frames=100000] [seed=12345] [width=800] [height=600]
#include <SDL2/SDL.h>
#include <GL/glew.h>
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

namespace {

constexpr int kSampleEvery = 1000;
constexpr int kWarmUpFrames = 5000;
constexpr long kAllowedGrowthKb = 1024;

long ResidentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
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

}  // namespace

int main(int argc, char** argv) {
  const int frames = Argument(argc, argv, 1, 100000);
  const unsigned seed = static_cast<unsigned>(Argument(argc, argv, 2, 12345));
  const int width = Argument(argc, argv, 3, 800), height = Argument(argc, argv, 4, 600);
  if (frames <= 0 || width <= 0 || height <= 0) {
    std::fprintf(stderr, "demo_soak: frames and size must be positive\n");
    return 2;
  }
  // A short run (a memory checker's) has no warm-up to measure growth from: only GL errors count.
  const bool judge_memory = frames >= kWarmUpFrames + kSampleEvery;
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
  long warm_kb = 0, peak_kb = 0, last_kb = 0;
  int gl_errors = 0;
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
    last_kb = ResidentKb();
    const int errors = DrainGlErrors();
    gl_errors += errors;
    if (frame == kWarmUpFrames) warm_kb = last_kb;
    if (frame > kWarmUpFrames && last_kb > peak_kb) peak_kb = last_kb;
    const double seconds = static_cast<double>(SDL_GetTicks64() - start) / 1000.0;
    std::printf("frame %d  resident %ld KB  GL errors %d  %.1f frames/s\n", frame, last_kb, errors,
                frame / (seconds > 0 ? seconds : 1));
    std::fflush(stdout);
  }
  const long growth = last_kb - warm_kb, peak_growth = peak_kb - warm_kb;
  const bool flat = !judge_memory || (growth < kAllowedGrowthKb && peak_growth < kAllowedGrowthKb);
  std::printf("soak: %d frames, seed %u, %dx%d; GL errors %d; resident at the end %ld KB\n", frames, seed, width,
              height, gl_errors, last_kb);
  if (judge_memory) {
    std::printf("soak: resident after %d frames %ld KB; growth to the end %ld KB, peak growth %ld KB (allowed %ld)\n",
                kWarmUpFrames, warm_kb, growth, peak_growth, kAllowedGrowthKb);
  }
  if (!flat || gl_errors != 0) {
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
