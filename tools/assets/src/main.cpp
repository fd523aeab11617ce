// Builds the demo's whole data tree: asset_builder SOURCE_DIR OUTPUT_DIR MANIFEST
#include <cstdio>
#include <exception>
#include <fstream>
#include <thread>

#include "builder.h"

// Runs four builds at once: the level, sounds and textures each on its own thread, each writing
// only its own Output and error slot, while this thread builds flames, models, the logo and
// scripts into rest. Exits 2 on a wrong argument count and 1 on any error, after deleting the
// manifest so none is left behind.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SOURCE_DIR OUTPUT_DIR MANIFEST\n", argv[0]);
    return 2;
  }
  const std::string source = argv[1], target = argv[2], manifest = argv[3];
  try {
    // Independent parts run side by side; each records its files in its own list.
    assets::Output level(target), textures(target), sounds(target), rest(target);
    std::exception_ptr errors[3];
    std::thread t1([&] {
      try {
        assets::BuildLevel(level, source + "/castle1.txt");
      } catch (...) {
        errors[0] = std::current_exception();
      }
    });
    std::thread t2([&] {
      try {
        assets::BuildSounds(sounds);
      } catch (...) {
        errors[1] = std::current_exception();
      }
    });
    std::thread t3([&] {
      try {
        assets::BuildTextures(textures);
      } catch (...) {
        errors[2] = std::current_exception();
      }
    });
    assets::BuildFlames(rest);
    assets::BuildModels(rest);
    assets::BuildLogo(rest);
    assets::CopyScripts(rest, source);
    // All three threads are joined before any stored error is rethrown, since a std::thread still
    // joinable when destroyed ends the program; only the first error, in the order level, sounds,
    // textures, is reported.
    t1.join();
    t2.join();
    t3.join();
    for (auto& e : errors) {
      if (e) std::rethrow_exception(e);
    }
    std::ofstream m(manifest, std::ios::trunc);
    // Notes go out in a fixed order, whatever order the threads finished in.
    m << level.Manifest() << textures.Manifest() << sounds.Manifest() << rest.Manifest();
    if (!m) throw std::runtime_error("cannot write " + manifest);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset_builder: %s\n", e.what());
    std::remove(manifest.c_str());
    return 1;
  }
  return 0;
}
