// Flame strips, logo, sounds and shaders of the generated tree, and the builder's determinism.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "data_files.h"
#include "support/gl_context.h"
#include "support/process_folder.h"

namespace {

using namespace datafiles;

// Each strip is one row of frames laid side by side, so the image height must equal one frame and
// the width must be a whole number of frames; the frame count is width / frame_w. For the candle,
// 65 frames of 32 texels means a width of at least 2080.
TEST(MediaData, FlameStripsHoldEnoughFramesWithAlpha) {
  struct Strip {
    const char* file;
    int frame_w, frame_h, min_frames;
  };
  for (const Strip& s : {Strip{"textures/animation/candle.png", 32, 64, 65},
                         Strip{"textures/animation/torch.png", 128, 128, 17}}) {
    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(s.file, &info)) << s.file;
    EXPECT_EQ(info.channels, 4) << s.file;
    EXPECT_EQ(info.height, s.frame_h) << s.file;
    EXPECT_EQ(info.width % s.frame_w, 0) << s.file;
    EXPECT_GE(info.width / s.frame_w, s.min_frames) << s.file;
  }
  // The fire image is only checked to be a square RGBA picture whose side divides by 4; no frame
  // layout is read from it here.
  ImageInfo fire;
  ASSERT_TRUE(ReadImageInfo("textures/animation/fire.png", &fire));
  EXPECT_EQ(fire.channels, 4);
  EXPECT_EQ(fire.width, fire.height);
  EXPECT_EQ(fire.width % 4, 0);
  ImageInfo logo;
  ASSERT_TRUE(ReadImageInfo("inc/logo.jpg", &logo));
  // The launcher is 75 + the logo's height tall and its settings panel that height minus 350:
  // the panel's list and buttons (down to 74 inside it) need a logo of at least 350 lines.
  EXPECT_EQ(logo.width, 800);
  EXPECT_EQ(logo.height, 400);
}

// One float vector per channel, each holding that channel's whole decoded sample run in order.
struct Decoded {
  int channels = 0, rate = 0;
  std::vector<std::vector<float>> pcm;
};

// Opens the file, reads rate and channel count from the current link (-1), then pulls float blocks
// of up to 4096 samples per channel until the stream ends. A negative read is a decode error and
// gives false; the handle is cleared on both paths after a successful open.
bool Decode(const std::string& path, Decoded* out) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return false;
  vorbis_info* vi = ov_info(&vf, -1);
  out->channels = vi->channels;
  out->rate = static_cast<int>(vi->rate);
  out->pcm.assign(vi->channels, {});
  int section = 0;
  for (;;) {
    float** buf = nullptr;
    // n is the sample count per channel in this block, and buf is indexed [channel][sample], so
    // every channel grows by the same n.
    long n = ov_read_float(&vf, &buf, 4096, &section);
    if (n < 0) {
      ov_clear(&vf);
      return false;
    }
    if (n == 0) break;
    for (int c = 0; c < out->channels; ++c) out->pcm[c].insert(out->pcm[c].end(), buf[c], buf[c] + n);
  }
  ov_clear(&vf);
  return true;
}

// Every sound must decode, last more than a tenth of a second and peak above 0.2; looping sounds
// must also last at least four seconds and join end to start smoothly.
TEST(MediaData, SoundsDecodeAndLoopsJoinWithoutAClick) {
  struct Sound {
    std::string name;
    bool loop;
  };
  std::vector<Sound> sounds = {{"thunderstorm", true}, {"wind", true},          {"walk_stone", false},
                               {"door_open", false},   {"door_close", false},   {"torchlight", true},
                               {"torchlight_on", false}, {"torchlight_off", false}, {"fireplace", true}};
  // thunder0 to thunder5, all one-shot.
  for (int i = 0; i < 6; ++i) sounds.push_back({"thunder" + std::to_string(i), false});
  for (const Sound& s : sounds) {
    Decoded d;
    ASSERT_TRUE(Decode(DataDir() + "/sounds/" + s.name + ".ogg", &d)) << s.name;
    // Only channel 0 is measured, because the decode loop gives every channel the same length. At
    // 44100 Hz the floor is 4410 samples.
    ASSERT_GT(d.pcm[0].size(), static_cast<size_t>(d.rate / 10)) << s.name;
    for (const auto& ch : d.pcm) {
      float peak = 0, step = 0;
      for (size_t i = 0; i < ch.size(); ++i) {
        peak = std::max(peak, std::fabs(ch[i]));
        if (i > 0) step += (ch[i] - ch[i - 1]) * (ch[i] - ch[i - 1]);
      }
      // step is the root mean square of the sample-to-sample differences. A channel alternating
      // between 0 and 0.1 has a step of about 0.1, so its wrap jump may reach 0.61.
      step = std::sqrt(step / static_cast<float>(ch.size()));
      EXPECT_GT(peak, 0.2f) << s.name;
      if (s.loop) {
        // The jump from the last sample back to the first is no bigger than the signal's own steps.
        EXPECT_LT(std::fabs(ch.back() - ch.front()), 6 * step + 0.01f) << s.name;
        // At 44100 Hz this asks for at least 176400 samples per channel.
        EXPECT_GE(ch.size(), static_cast<size_t>(d.rate * 4)) << s.name;
      }
    }
  }
}

// Runs the builder into a folder under the process folder that was just deleted and recreated, so
// files left from an earlier run cannot stand in for its output. It then compares the manifest and
// every file the manifest lists, byte for byte, against the tree the tests read.
TEST(MediaData, BuildingAgainGivesTheSameBytes) {
  std::string dir = (testfiles::ProcessFolder() / "assets-rebuild").string();
  std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "' && '" + ASSET_BUILDER + "' '" +
                    ASSET_SOURCE_DIR + "' '" + dir + "/game' '" + dir + "/manifest.txt'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(ReadFile(ASSET_MANIFEST, &a));
  ASSERT_TRUE(ReadFile(dir + "/manifest.txt", &b));
  EXPECT_TRUE(a == b) << "manifests differ";
  Manifest m = ReadManifest();
  // Keeps a near-empty manifest from passing the file loop below with almost nothing compared.
  ASSERT_GT(m.files.size(), 50u);
  for (const std::string& f : m.files) {
    ASSERT_TRUE(ReadFile(DataDir() + "/" + f, &a)) << f;
    ASSERT_TRUE(ReadFile(dir + "/game/" + f, &b)) << f;
    EXPECT_TRUE(a == b) << f << " differs between builds";
  }
}

// The shaders compile as GLSL 1.20 and use exactly the uniforms and samplers the game binds.
class ShaderData : public GLTest {
 protected:
  // Compiles the vertex and fragment stages from scripts/<name>.vert.glsl and .frag.glsl, then
  // links them. Failures are EXPECTs, so both stages and the link still run and print their logs.
  // The program is returned even when broken, and the caller deletes it.
  GLuint Build(const std::string& name) {
    GLuint prog = glCreateProgram();
    for (auto [suffix, type] : {std::pair{".vert.glsl", GL_VERTEX_SHADER}, std::pair{".frag.glsl", GL_FRAGMENT_SHADER}}) {
      std::vector<uint8_t> src;
      EXPECT_TRUE(ReadFile(DataDir() + "/scripts/" + name + suffix, &src)) << name << suffix;
      std::string text(src.begin(), src.end());
      // rfind with position 0 returns 0 only when the text starts with the prefix, so this checks
      // that the version line comes first.
      EXPECT_EQ(text.rfind("#version 120", 0), 0u) << name << suffix;
      const char* p = text.c_str();
      GLuint sh = glCreateShader(type);
      glShaderSource(sh, 1, &p, nullptr);
      glCompileShader(sh);
      GLint ok = 0;
      glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
      char log[4096] = "";
      glGetShaderInfoLog(sh, sizeof log, nullptr, log);
      EXPECT_TRUE(ok) << name << suffix << ":\n" << log;
      glAttachShader(prog, sh);
    }
    glLinkProgram(prog);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    char log[4096] = "";
    glGetProgramInfoLog(prog, sizeof log, nullptr, log);
    EXPECT_TRUE(ok) << name << ":\n" << log;
    return prog;
  }
  // Lists only active uniforms, so a declared uniform the compiler drops as unused is missing from
  // the set. Built-in gl_ names are filtered out.
  std::set<std::string> Uniforms(GLuint prog) {
    std::set<std::string> names;
    GLint count = 0;
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char buf[256];
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof buf, nullptr, &size, &type, buf);
      std::string n = buf;
      if (n.rfind("gl_", 0) != 0) names.insert(n);
    }
    return names;
  }
};

// Comparing whole sets makes both an extra uniform and a missing one fail.
TEST_F(ShaderData, ProgramsUseExactlyTheBoundNames) {
  const std::pair<const char*, std::set<std::string>> programs[] = {
      {"map", {"diffuseMap", "normalMap", "lightMap", "tangent", "emission", "attspec", "fogColor",
               "lightningshaderintensity", "torchintensity", "active"}},
      {"model", {"colorMap", "normalMap", "tangent", "emission", "attspec", "basecolor", "lightningshaderintensity",
                 "torchintensity", "active", "showmodels", "time"}},
      {"fireplace", {"tex", "rows", "columns", "animation", "lightningshaderintensity"}},
  };
  for (const auto& [name, want] : programs) {
    GLuint prog = Build(name);
    EXPECT_EQ(Uniforms(prog), want) << name;
    glDeleteProgram(prog);
  }
}

// A 2 x 2 texture of one colour with nearest filtering, so any coordinate samples that exact
// colour. It is left bound on the active unit.
GLuint SolidTexture(unsigned char r, unsigned char g, unsigned char b) {
  const unsigned char texel[4 * 4] = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return t;
}

TEST_F(ShaderData, LevelShaderLightsTheColourMapWithTheDecodedLightmap) {
  GLuint prog = Build("map");
  glUseProgram(prog);
  // The normal texel (128, 128, 255) points roughly straight out of the surface, and the lightmap
  // is mid grey.
  GLuint colour = SolidTexture(200, 100, 50), flat = SolidTexture(128, 128, 255), lm = SolidTexture(128, 128, 128);
  GLuint textures[3] = {colour, flat, lm};
  const char* samplers[3] = {"diffuseMap", "normalMap", "lightMap"};
  for (int i = 0; i < 3; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    glUniform1i(glGetUniformLocation(prog, samplers[i]), i);
  }
  glUniform4f(glGetUniformLocation(prog, "tangent"), 1, 1, 1, 1);
  glUniform3f(glGetUniformLocation(prog, "emission"), 0.05f, 0.05f, 0.05f);
  glUniform1f(glGetUniformLocation(prog, "attspec"), 0.001f);
  glUniform3f(glGetUniformLocation(prog, "fogColor"), 0.0125f, 0.025f, 0.05f);
  glUniform1f(glGetUniformLocation(prog, "torchintensity"), 1.0f);
  glUniform1i(glGetUniformLocation(prog, "active"), 1);
  // Both camera lights dark: only the lightmap, emission and the flash light the surface.
  const GLfloat black[] = {0, 0, 0, 1};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, black);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, black);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Sets the flash strength, then draws a full-view quad at depth -0.5 under identity matrices.
  // Units 0 and 1 span their textures, and unit 2 samples the lightmap's centre.
  auto draw = [&](float flash) {
    glUniform1f(glGetUniformLocation(prog, "lightningshaderintensity"), flash);
    glBegin(GL_QUADS);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      glNormal3f(0, 0, 1);
      glMultiTexCoord2f(GL_TEXTURE0, (c[0] + 1) / 2, (c[1] + 1) / 2);
      glMultiTexCoord2f(GL_TEXTURE1, (c[0] + 1) / 2, (c[1] + 1) / 2);
      glMultiTexCoord2f(GL_TEXTURE2, 0.5f, 0.5f);
      glVertex3f(c[0], c[1], -0.5f);
    }
    glEnd();
  };
  // Lightmap 128/255 squared and doubled is 0.504; plus emission 0.05 gives 0.554 times the colour.
  draw(0);
  // 0.554 x (200, 100, 50) = (110.8, 55.4, 27.7), which rounds to the expected texel within 4.
  ExpectPixel(640, 360, {111, 55, 28, 255}, 4);
  // A full flash adds a cold 0.12 x (0.55, 0.62, 0.85) where no window light falls.
  draw(16);
  // The flash light also multiplies the colour: (0.554 + 0.066) x 200 = 124, (0.554 + 0.074) x 100
  // is about 63, and (0.554 + 0.102) x 50 is about 33, all within 4.
  ExpectPixel(640, 360, {124, 62, 33, 255}, 4);
  glUseProgram(0);
  glDeleteProgram(prog);
  glDeleteTextures(3, textures);
  // Returns to unit 0 so later GL calls do not act on unit 2.
  glActiveTexture(GL_TEXTURE0);
}

TEST_F(ShaderData, FireplaceShaderShowsTheFrameCountedAcrossThenDown) {
  GLuint prog = Build("fireplace");
  glUseProgram(prog);
  // A 4 x 4 sheet of 2 x 2 texel cells, cell n coloured (n * 16, 255 - n * 16, 128).
  std::vector<unsigned char> sheet(8 * 8 * 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      int n = (y / 2) * 4 + x / 2;
      unsigned char* p = &sheet[(y * 8 + x) * 4];
      p[0] = static_cast<unsigned char>(n * 16);
      p[1] = static_cast<unsigned char>(255 - n * 16);
      p[2] = 128;
      p[3] = 255;
    }
  }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, sheet.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glUniform1i(glGetUniformLocation(prog, "tex"), 0);
  glUniform1i(glGetUniformLocation(prog, "rows"), 4);
  glUniform1i(glGetUniformLocation(prog, "columns"), 4);
  glUniform1f(glGetUniformLocation(prog, "lightningshaderintensity"), 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Frame 0 is the first cell, frame 6 is row 1 column 2, and frame 15 is the last cell, coloured
  // (240, 15, 128).
  for (int frame : {0, 6, 15}) {
    glUniform1i(glGetUniformLocation(prog, "animation"), frame);
    glBegin(GL_QUADS);
    // The sprite quad's texture coordinates: v 0 at the top edge.
    glTexCoord2f(0, 1);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glEnd();
    // The whole quad shows the one cell, brightened by 1.15 when no flash is on.
    auto c = [&](int v) { return std::min(255, static_cast<int>(std::lround(v * 1.15))); };
    testgl::Rgba want = {c(frame * 16), c(255 - frame * 16), c(128), 255};
    // Two far-apart points of the quad must show the same cell, so the whole quad maps onto that
    // one frame.
    ExpectPixel(100, 100, want, 3);
    ExpectPixel(1180, 620, want, 3);
  }
  glUseProgram(0);
  glDeleteProgram(prog);
  glDeleteTextures(1, &tex);
}

}  // namespace
