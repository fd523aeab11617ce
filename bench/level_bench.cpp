// The level reader and the demo's frame at 1280 x 720 in the headless context: LoadBSP's parse,
// assemble and total times for castle1 and a real map, loaded again and again in one process;
// castle1's first load in a fresh process beside the peer engine's first load of the same level
// packed as a .pk3 through its OpenGL driver on the same software renderer, and beside a bare
// loader of the same image files that our load reads (FirstLoad); the frame
// (UpdateWorld and RenderWorld from the player start) of the full castle1 scene as the game
// builds it (sound silent) and of the real map's level, and beside each a bare program that draws
// the same triangles in one call with the level's own map shader and one texture set, changing
// no state between frames.
//
//   bench_level_bench --first-load ours|bare|peer|peer-with-ours [PK3]
// loads castle1 once in this process (the peer from PK3, which needs an X display; the bare loader
// only the image files) and prints "first load <ms> ms, <n> textures, renderer <name>"; FirstLoad
// runs these children in turn.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <GL/glu.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "binding/api.h"
#include "engine/render/texture.h"
#include "framework/runtime.h"
#include "game/bsp.h"
#include "game/bsp_file.h"
#include "game/game_state.h"
#include "game/props.h"
#include "game/scene_setup.h"
#include "tools/sample/headless_gl.h"

#include <jpeglib.h>

// The bare loader's own copy of the image library (the engine keeps its copy to itself).
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#if defined(LEVEL_BENCH_PEER)
#include "peer/level_peer.h"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

bool Context() {
  static const bool ok = [] {
    std::string why;
    if (!headless::CreateContext(kWidth, kHeight, &why)) return false;
    InitRuntimeModule();
    InitEngineModule();
    InitGraphics3D(kWidth, kHeight, 0, 2, 60, -1, 1);
    return true;
  }();
  return ok;
}

// A folder laid out as the game reads levels, holding the real map; empty when it is absent.
std::string RealMapRoot() {
  const std::string pk3 = std::string(SAMPLES_DIR) + "/openarena-081-maps/usr/share/games/openarena/baseoa/pak1-maps.pk3";
  const fs::path root = fs::temp_directory_path() / "quellmoor-bench-oa";
  const fs::path bsp = root / "maps/oa_dm4/oa_dm4.bsp";
  if (!fs::exists(pk3)) return "";
  if (!fs::exists(bsp)) {
    fs::create_directories(bsp.parent_path());
    if (std::system(("unzip -p -qq '" + pk3 + "' maps/oa_dm4.bsp > '" + bsp.string() + "'").c_str()) != 0) return "";
  }
  std::error_code ignored;
  for (const char* dir : {"scripts", "textures"}) fs::create_directory_symlink(fs::path(GAME_DATA_DIR) / dir, root / dir, ignored);
  return root.string();
}

void ResetGame() {
  Game() = GameState{};
  TBSPTexture::list.Clear();
  TBSPentity::list.Clear();
  TBSPentityclass::list.Clear();
  TBSPentityclass::map.Clear();
  TBSPshadercache::list.Clear();
  ClearPropLists();
  api::ClearWorld(1, 1, 1);
}

// Runs f with standard output sent nowhere (the loaders print their progress).
template <class F>
auto Quietly(F f) {
  std::fflush(stdout);
  const int saved = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  auto result = f();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  return result;
}

std::shared_ptr<TBSP> LoadLevel(const std::string& name) {
  auto level = std::make_shared<TBSP>();
  level->DefaultColorMap = api::LoadTexture("textures/common/notex.jpg", 9);
  level->DefaultNormalMap = api::LoadTexture("textures/common/notex_NRM.jpg", 9);
  level->LoadBSP(name);
  return level;
}

void LoadBsp(benchmark::State& state, const std::string& root, const std::string& name) {
  if (!Context()) return state.SkipWithError("no headless GL context");
  if (root.empty()) return state.SkipWithError("the sample map is not unpacked");
  fs::current_path(root);
  double parse = 0, assemble = 0, total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetGame();
    state.ResumeTiming();
    auto level = Quietly([&] { return LoadLevel(name); });
    parse += level->ParseTime, assemble += level->AssembleTime, total += level->TotalBuildTime;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["parse_ms"] = parse / n;
  state.counters["assemble_ms"] = assemble / n;
  state.counters["total_ms"] = total / n;
}

// ---- castle1's first load in a fresh process ----

// The image files of the data tree that our load of castle1 reads, in its order: the default
// maps, each level texture's colour map and normal map, and the lightmap images. Without
// colour_maps, the files that only ours reads and the peer's does not (the peer loads the level
// textures' colour maps itself and makes its lightmaps from the level file's own lump).
std::vector<std::string> TexturesOursLoads(bool colour_maps) {
  const fs::path data = GAME_DATA_DIR;
  std::vector<std::string> files = {"textures/common/notex.jpg", "textures/common/notex_NRM.jpg"};
  const auto add = [&](const std::string& file) {
    if (fs::exists(data / file) && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  };
  std::ifstream f(data / "maps/castle1/castle1.bsp", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  for (const auto& t : ParseBspFile(bytes).textures) {
    const std::string name = BspTextureName(t);
    if (name.find("caulk") != std::string::npos || name.find("sky") != std::string::npos ||
        name.find("noshader") != std::string::npos)
      continue;
    const std::string extension = name.find("/alpha/") != std::string::npos ? ".tga" : ".jpg";
    if (colour_maps) add(name + extension);
    add(name + "_NRM" + extension);
  }
  for (int i = 0;; ++i) {
    char lightmap[32];
    std::snprintf(lightmap, sizeof lightmap, "maps/castle1/lm_%04d.jpg", i);
    if (!fs::exists(data / lightmap)) break;
    files.push_back(lightmap);
  }
  return files;
}

#if defined(LEVEL_BENCH_PEER)
// castle1 packed as a .pk3 (deflated, as level packs are) from the generated data tree: the level
// file, its lightmaps and every texture; empty when it cannot be made.
std::string Castle1Pk3() {
  const fs::path pk3 = fs::temp_directory_path() / "quellmoor-bench-castle1.pk3";
  std::error_code ignored;
  fs::remove(pk3, ignored);
  const std::string command = "cd '" + std::string(GAME_DATA_DIR) + "' && zip -q -r -X '" + pk3.string() +
                              "' maps/castle1/castle1.bsp maps/castle1 textures";
  if (std::system(command.c_str()) != 0 || !fs::exists(pk3)) return "";
  return pk3.string();
}
#endif

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- The bare loader ----

// The bare loader's decode of a JPEG file straight into RGBA rows, in pixels (grown, never
// shrunk); false when the library gives up. The files are the data tree's own, so its default
// error handling (which ends the process) is kept.
bool BareDecodeJpeg(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& pixels, int* w, int* h) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  const bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
  if (ok) {
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    *w = static_cast<int>(info.output_width);
    *h = static_cast<int>(info.output_height);
    const size_t row = size_t(*w) * 4;
    if (pixels.size() < row * size_t(*h)) pixels.resize(row * size_t(*h));
    while (info.output_scanline < info.output_height) {
      JSAMPROW rows[1] = {pixels.data() + size_t(info.output_scanline) * row};
      jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return ok;
}

// The floor a loader of these files reaches here: each file read whole into one reused buffer,
// decoded (JPEG through the JPEG library, the rest through the image library) into RGBA and
// uploaded on a new 2D texture with gluBuild2DMipmaps (the mipmapped filter set first, so the
// driver makes room for the chain once), nothing else. The number of textures made, or -1 when a
// file does not load.
int BareLoad(const std::vector<std::string>& files) {
  std::vector<unsigned char> bytes, pixels;
  int made = 0;
  for (const std::string& file : files) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return -1;
    std::fseek(in, 0, SEEK_END);
    const long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    if (size > 0 && bytes.size() < size_t(size)) bytes.resize(size_t(size));
    const size_t got = size > 0 ? std::fread(bytes.data(), 1, size_t(size), in) : 0;
    std::fclose(in);
    if (got == 0) return -1;
    bytes.resize(got);
    int w = 0, h = 0, n = 0;
    const unsigned char* image = nullptr;
    stbi_uc* other = nullptr;
    if (got > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
      if (!BareDecodeJpeg(bytes, pixels, &w, &h)) return -1;
      image = pixels.data();
    } else {
      image = other = stbi_load_from_memory(bytes.data(), static_cast<int>(got), &w, &h, &n, 4);
      if (!other) return -1;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image);
    stbi_image_free(other);
    ++made;
  }
  return made;
}

// One child: castle1 loaded once by one side, timed from the start of the load (the context or
// device is made before), printed as "first load <ms> ms, <n> textures, renderer <name>". archive
// is the .pk3 the peer reads.
int FirstLoadChild(const std::string& side, const std::string& archive) {
  if (side == "ours") {
    if (!Context()) return 1;
    fs::current_path(GAME_DATA_DIR);
    const Clock::time_point start = Clock::now();
    auto level = Quietly([] { return LoadLevel("castle1"); });
    const double ms = MillisecondsSince(start);
    std::printf("first load %.1f ms, %zu textures, renderer %s\n", ms, Texture::tex_list.size(),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return 0;
  }
  if (side == "bare") {
    std::string why;
    if (!headless::CreateContext(kWidth, kHeight, &why)) return 1;
    fs::current_path(GAME_DATA_DIR);
    const std::vector<std::string> files = TexturesOursLoads(true);
    const Clock::time_point start = Clock::now();
    const int textures = BareLoad(files);
    const double ms = MillisecondsSince(start);
    if (textures < 0) return 1;
    std::printf("first load %.1f ms, %d textures, renderer %s\n", ms, textures,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return 0;
  }
#if defined(LEVEL_BENCH_PEER)
  if (side == "peer" || side == "peer-with-ours") {
    peer::LevelLoader* loader = peer::OpenLevelArchive(archive);
    if (!loader) return 1;
    const std::vector<std::string> extra = side == "peer" ? std::vector<std::string>{} : TexturesOursLoads(false);
    const Clock::time_point start = Clock::now();
    const int textures = peer::LoadLevel(loader, "maps/castle1/castle1.bsp", extra);
    const double ms = MillisecondsSince(start);
    const std::string renderer = peer::Renderer(loader);
    peer::CloseLevelArchive(loader);
    if (textures < 0) return 1;
    std::printf("first load %.1f ms, %d textures, renderer %s\n", ms, textures, renderer.c_str());
    return 0;
  }
#endif
  (void)archive;
  return 2;
}

struct ChildLoad {
  double ms = 0;
  int textures = 0;
  std::string renderer;
};

// Runs this program as a first-load child; nothing when the child failed.
std::optional<ChildLoad> RunFirstLoadChild(const std::string& side, const std::string& archive) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self + "' --first-load " + side + " '" + archive + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  ChildLoad load;
  char line[256];
  bool found = false;
  while (std::fgets(line, sizeof line, pipe)) {
    int renderer_at = 0;
    if (std::sscanf(line, "first load %lf ms, %d textures, renderer %n", &load.ms, &load.textures, &renderer_at) != 2 ||
        renderer_at == 0)
      continue;
    load.renderer.assign(line + renderer_at);
    while (!load.renderer.empty() && load.renderer.back() == '\n') load.renderer.pop_back();
    found = true;
  }
  if (pclose(pipe) != 0 || !found) return std::nullopt;
  return load;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// castle1's first load in a fresh process, ours beside the bare loader of the same image files
// and beside the peer's through its OpenGL driver, once with the peer's own textures and once with
// the ones only ours loads besides: kRuns children of each side, taken in turn, and the median of
// each side, with ours over the bare loader and over the peer with our files. Ours: LoadBSP with
// its colour maps, normal maps, lightmap images and GLSL programs. The peer sides need an X
// display (Xvfb, where the same software renderer draws) and are left out without one.
void FirstLoad(benchmark::State& state) {
  constexpr int kRuns = 7;
  std::vector<std::string> sides = {"ours", "bare"};
  std::string archive = "-";
#if defined(LEVEL_BENCH_PEER)
  if (std::getenv("DISPLAY")) {
    archive = Castle1Pk3();
    if (!archive.empty()) sides.insert(sides.end(), {"peer", "peer-with-ours"});
  }
#endif
  std::vector<std::vector<double>> ms(sides.size());
  std::vector<int> textures(sides.size(), 0);
  std::vector<std::string> renderers(sides.size());
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      for (size_t i = 0; i < sides.size(); ++i) {
        const std::optional<ChildLoad> load = RunFirstLoadChild(sides[i], archive);
        if (!load) return state.SkipWithError(("the " + sides[i] + " first load failed").c_str());
        ms[i].push_back(load->ms);
        textures[i] = load->textures;
        renderers[i] = load->renderer;
      }
    }
  }
  // The bare loader must have read the very files ours did.
  if (textures[1] != textures[0]) return state.SkipWithError("the bare loader made another number of textures");
  std::vector<double> medians(sides.size());
  for (size_t i = 0; i < sides.size(); ++i) {
    std::string key = sides[i];
    std::replace(key.begin(), key.end(), '-', '_');
    medians[i] = Median(ms[i]);
    state.counters[key + "_ms"] = medians[i];
    state.counters[key + "_textures"] = textures[i];
  }
  state.counters["ours_over_bare"] = medians[0] / medians[1];
  if (sides.size() > 3) state.counters["ours_over_peer_with_ours"] = medians[0] / medians[3];
  state.counters["runs"] = kRuns;
  std::string label = "ours on " + renderers[0];
  label += sides.size() == 2 ? "; peer not run: needs its library and an X display" : "; peer on " + renderers[2];
  state.SetLabel(label);
}

void Frame(benchmark::State& state) {
  for (auto _ : state) {
    api::UpdateWorld(1);
    api::RenderWorld();
    glFinish();
  }
}

// The camera where the map starts a player, looking as the entity says.
void PlaceAtStart(const std::string& start_class) {
  GameState& g = Game();
  for (const auto& e : TBSPentity::list) {
    if (e->ClassName != start_class) continue;
    api::PositionEntity(g.game_camera, e->x, e->y + 48, e->z, 0);
    api::RotateEntity(g.game_camera, 0, e->angle - 90, 0, 0);
    return;
  }
}

void Castle1Frame(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no headless GL context");
  fs::current_path(GAME_DATA_DIR);
  ResetGame();
  Quietly([] { return SetUpScene(); });
  api::CameraRange(Game().game_camera, 1, 2000);
  Frame(state);
  ResetGame();
}

void RealMapFrame(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no headless GL context");
  const std::string root = RealMapRoot();
  if (root.empty()) return state.SkipWithError("the sample map is not unpacked");
  fs::current_path(root);
  ResetGame();
  CreateCameraAndTorch();
  auto level = Quietly([] { return LoadLevel("oa_dm4"); });
  PlaceAtStart("info_player_deathmatch");
  api::CameraRange(Game().game_camera, 1, 4000);
  Frame(state);
  ResetGame();
}

// The bare program: every triangle of the level outside the sky in one array, drawn with the
// level's map shader, castle1's first texture set and one lightmap, one call a frame.
struct Bare {
  GLuint program = 0, buffer = 0, textures[3] = {0, 0, 0};
  GLsizei vertices = 0;
};

GLuint Compile(GLenum kind, const std::string& source) {
  const GLuint s = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

GLuint LoadGlTexture(const std::string& file) {
  api::TextureP t = api::LoadTexture(file, 9);
  return t ? *t->texture : 0;
}

Bare BuildBare(const std::string& bsp_path) {
  Bare bare;
  std::ifstream f(bsp_path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  const BspFile file = ParseBspFile(bytes);
  std::vector<float> data;  // position, normal, texture s t, lightmap s t
  for (const auto& face : file.faces) {
    if (!FaceInRange(file, face) || BspTextureName(file.textures[face.texture]).find("sky") != std::string::npos) continue;
    const int whole = face.mesh_vertex_count - face.mesh_vertex_count % 3;  // whole triangles, as the game takes them
    for (int k = 0; k < whole; ++k) {
      const auto& v = file.vertices[static_cast<size_t>(face.first_vertex + file.mesh_vertices[face.first_mesh_vertex + k])];
      data.insert(data.end(), {v.position[0], v.position[2], -v.position[1], v.normal[0], v.normal[2], -v.normal[1],
                               v.texture[0], v.texture[1], v.lightmap[0], v.lightmap[1]});
    }
  }
  bare.vertices = static_cast<GLsizei>(data.size() / 10);
  glGenBuffers(1, &bare.buffer);
  glBindBuffer(GL_ARRAY_BUFFER, bare.buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  bare.program = glCreateProgram();
  glAttachShader(bare.program, Compile(GL_VERTEX_SHADER, ReadWholeFile(std::string(GAME_DATA_DIR) + "/scripts/map.vert.glsl")));
  glAttachShader(bare.program, Compile(GL_FRAGMENT_SHADER, ReadWholeFile(std::string(GAME_DATA_DIR) + "/scripts/map.frag.glsl")));
  glLinkProgram(bare.program);
  const std::string data_dir = GAME_DATA_DIR;
  bare.textures[0] = LoadGlTexture(data_dir + "/textures/castle/stone_wall.jpg");
  bare.textures[1] = LoadGlTexture(data_dir + "/textures/castle/stone_wall_NRM.jpg");
  bare.textures[2] = LoadGlTexture(data_dir + "/maps/castle1/lm_0000.jpg");
  return bare;
}

void BareFrame(benchmark::State& state, const std::string& root, const std::string& name) {
  if (!Context()) return state.SkipWithError("no headless GL context");
  if (root.empty()) return state.SkipWithError("the sample map is not unpacked");
  fs::current_path(root);
  ResetGame();
  Bare bare = BuildBare(root + "/maps/" + name + "/" + name + ".bsp");
  // The same start and view as the engine's frame.
  const BspFile file = ParseBspFile([&] {
    std::ifstream f(root + "/maps/" + name + "/" + name + ".bsp", std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }());
  TBSP parser;
  Quietly([&] {
    parser.ParseEntityLump(file.entities);
    return 0;
  });
  float eye[3] = {0, 72, 0}, yaw = 0;
  for (const auto& e : TBSPentity::list) {
    if (e->ClassName == "info_player_start" || e->ClassName == "info_player_deathmatch") {
      eye[0] = e->x, eye[1] = e->ClassName == "info_player_start" ? 72 : e->y + 48, eye[2] = -e->z;
      yaw = e->ClassName == "info_player_start" ? -e->angle : e->angle - 90;
      break;
    }
  }
  glViewport(0, 0, kWidth, kHeight);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double zoom = 1.0 / std::tan(57.5 * std::numbers::pi / 180.0);
  glFrustum(-1 / zoom, 1 / zoom, -1 / zoom * kHeight / kWidth, 1 / zoom * kHeight / kWidth, 1, 2000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(-yaw, 0, 1, 0);
  glTranslatef(-eye[0], -eye[1], -eye[2]);
  glUseProgram(bare.program);
  const char* samplers[3] = {"diffuseMap", "normalMap", "lightMap"};
  for (int u = 0; u < 3; ++u) {
    glActiveTexture(GL_TEXTURE0 + u);
    glBindTexture(GL_TEXTURE_2D, bare.textures[u]);
    glUniform1i(glGetUniformLocation(bare.program, samplers[u]), u);
  }
  glUniform1i(glGetUniformLocation(bare.program, "active"), 1);
  glUniform1f(glGetUniformLocation(bare.program, "torchintensity"), 0.75f);
  glBindBuffer(GL_ARRAY_BUFFER, bare.buffer);
  const GLsizei stride = 10 * sizeof(float);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, nullptr);
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glClientActiveTexture(GL_TEXTURE0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glClientActiveTexture(GL_TEXTURE2);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<void*>(8 * sizeof(float)));
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, bare.vertices);
    glFinish();
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glClientActiveTexture(GL_TEXTURE0);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  state.counters["triangles"] = bare.vertices / 3;
  ResetGame();
}

BENCHMARK_CAPTURE(LoadBsp, castle1, GAME_DATA_DIR, "castle1")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FirstLoad)->Name("FirstLoad/castle1")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LoadBsp, oa_dm4, RealMapRoot(), "oa_dm4")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Castle1Frame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BareFrame, castle1, GAME_DATA_DIR, "castle1")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(RealMapFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BareFrame, oa_dm4, RealMapRoot(), "oa_dm4")->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--first-load") == 0) return FirstLoadChild(argv[2], argc > 3 ? argv[3] : "");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
