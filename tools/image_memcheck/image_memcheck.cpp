// The image decoders' memory check: decodes image files through the engine's decoder (as a texture,
// 4 channels, then as a height map, 1 channel, into the same kept image, as the texture loaders
// decode) and through each of the framework's pixmap loaders, and asks valgrind's memcheck whether
// every byte of every decoded image was written by its decoder. Outside valgrind the question
// costs nothing and is always answered yes; tools/run-image-memcheck.sh, part of the test command,
// runs the program under memcheck. Built without sanitizers, which valgrind cannot run alongside.
//
//   image_memcheck [--list] [--table] PATH...
//
// A PATH that is a folder stands for every file directly inside it; --table adds the damaged files
// the decoders' tests make (tests/support/damaged_images.h). Each decode whose image holds
// a byte the decoder never wrote prints "undefined: DECODER FILE", and the program then exits 1
// (memcheck also reports the byte, so --error-exitcode fails the run too). --list prints every
// decode on a line of its own: decoder, size and a hash of the pixels, for holding the decodes of
// two builds against each other.
#include <valgrind/memcheck.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/decoded_image.h"
#include "framework/pixmap.h"
#include "framework/platform/image_codecs.h"
#include "support/damaged_images.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

struct Options {
  bool list = false;
  bool table = false;
};

// FNV-1a over the size and the pixels.
uint64_t Hash(int w, int h, int channels, const unsigned char* pixels, size_t count) {
  uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](unsigned char byte) { hash = (hash ^ byte) * 1099511628211ull; };
  for (int v : {w, h, channels})
    for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(v >> (8 * i)));
  for (size_t i = 0; i < count; ++i) mix(pixels[i]);
  return hash;
}

// Checks one decoded image (none when pixels is null); true when every byte is defined.
bool Check(const Options& options, const std::string& name, const char* decoder, int w, int h, int channels,
           const unsigned char* pixels) {
  const size_t count = pixels ? size_t(w) * size_t(h) * size_t(channels) : 0;
  const bool defined = count == 0 || VALGRIND_CHECK_MEM_IS_DEFINED(pixels, count) == 0;
  if (!defined) std::printf("undefined: %s %s\n", decoder, name.c_str());
  // Hashing bytes that are not defined would only repeat memcheck's report.
  if (options.list && defined) {
    if (pixels)
      std::printf("%s %s %dx%dx%d %016llx\n", name.c_str(), decoder, w, h, channels,
                  static_cast<unsigned long long>(Hash(w, h, channels, pixels, count)));
    else
      std::printf("%s %s refused\n", name.c_str(), decoder);
  }
  return defined;
}

// Decodes the bytes through both decoders; the number of images with undefined bytes.
int CheckFile(const Options& options, const std::string& name, const Bytes& file) {
  int undefined = 0;
  const std::span<const std::byte> bytes = std::as_bytes(std::span(file));
  DecodedImage image;
  for (int channels : {4, 1}) {
    DecodedImage::Decode(bytes, channels, DecodedImage::kMaxPixels, image);
    const char* decoder = channels == 4 ? "engine-rgba" : "engine-grey";
    undefined += !Check(options, name, decoder, image.width, image.height, channels, image.Pixels());
  }
  const struct {
    const char* name;
    PixmapLoader load;
  } loaders[] = {{"pixmap-bmp", LoadBmpPixmap}, {"pixmap-tga", LoadTgaPixmap},
                 {"pixmap-png", LoadPngPixmap}, {"pixmap-jpg", LoadJpgPixmap}};
  for (const auto& loader : loaders) {
    const TPixmapPtr p = loader.load({file.data(), file.size()});
    if (!p)
      undefined += !Check(options, name, loader.name, 0, 0, 0, nullptr);
    else
      undefined += !Check(options, name, loader.name, p->width, p->height, BytesPerPixel(p->format), p->pixels.data());
  }
  return undefined;
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The damaged-file table of the decoders' tests, each file named after its case.
std::vector<std::pair<std::string, Bytes>> TableFiles() {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const damaged_images::Damaged& c : damaged_images::Refused()) files.emplace_back("table: " + c.what, c.bytes);
  for (const damaged_images::ShortPalette& c : damaged_images::ShortPalettes())
    files.emplace_back("table: " + c.what, c.bytes);
  for (const damaged_images::ShortPalette& c : damaged_images::LastRowsUnpadded())
    files.emplace_back("table: " + c.what, c.bytes);
  for (const damaged_images::ShortPalettePng& c : damaged_images::ShortPalettePngs())
    files.emplace_back("table: " + c.what, c.bytes);
  return files;
}

// The files a path names: itself, or every regular file directly inside it, sorted.
std::vector<fs::path> FilesOf(const fs::path& path) {
  if (!fs::is_directory(path)) return {path};
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(path))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::ranges::sort(files);
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<fs::path> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list") {
      options.list = true;
    } else if (arg == "--table") {
      options.table = true;
    } else if (!arg.starts_with("--") && fs::exists(arg)) {
      paths.emplace_back(arg);
    } else {
      std::fprintf(stderr, "image_memcheck: cannot use %s\n", arg.c_str());
      std::fprintf(stderr, "usage: image_memcheck [--list] [--table] PATH...\n");
      return 2;
    }
  }
  int files = 0, undefined_files = 0;
  if (options.table)
    for (const auto& [name, bytes] : TableFiles()) {
      ++files;
      undefined_files += CheckFile(options, name, bytes) > 0;
    }
  for (const fs::path& path : paths)
    for (const fs::path& file : FilesOf(path)) {
      ++files;
      undefined_files += CheckFile(options, file.string(), ReadFile(file)) > 0;
    }
  std::printf("image_memcheck: %d files, %d with undefined bytes\n", files, undefined_files);
  return undefined_files > 0 ? 1 : 0;
}
