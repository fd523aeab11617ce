// The source tree keeps one direction of dependency: a file includes only headers of its own
// folder or of the layers below it, and OpenGL is called only where drawing lives. The test reads
// every source file under the layered folders and reports each include that runs up a layer and
// each GL call or GL header outside the drawing folders.
//
// Known exceptions are listed below; each list may only shrink. An entry that no longer matches
// the tree fails the test too, so that a mended edge leaves the list with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each layered folder with the folders it may include besides itself, lowest layer first.
// framework stands beside the engine: neither includes the other.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"engine/scene", {}},
    {"engine/geometry", {"engine/scene"}},
    {"engine/render", {"engine/scene", "engine/geometry"}},
    {"engine/loaders", {"engine/scene", "engine/geometry", "engine/render"}},
    {"engine/terrain", {"engine/scene", "engine/geometry", "engine/render"}},
    {"engine/commands",
     {"engine/scene", "engine/geometry", "engine/render", "engine/loaders", "engine/terrain"}},
    {"framework", {}},
    {"binding",
     {"engine/scene", "engine/geometry", "engine/render", "engine/loaders", "engine/terrain",
      "engine/commands", "framework"}},
    {"game",
     {"engine/scene", "engine/geometry", "engine/render", "engine/loaders", "engine/terrain",
      "engine/commands", "framework", "binding"}},
};

// Engine folders that must not call OpenGL (drawing lives in engine/render and engine/terrain).
const std::set<std::string> kNoGl = {"engine/scene", "engine/geometry", "engine/loaders",
                                     "engine/commands"};

// Includes that still run up a layer: "file -> included header".
const std::set<std::string> kKnownUpward = {
    "engine/geometry/mesh.cpp -> engine/render/entity_copy.h",
    "engine/geometry/picker.cpp -> engine/render/camera.h",
    "engine/scene/brush.cpp -> engine/render/texture.h",
    "engine/scene/entity.cpp -> engine/geometry/mesh.h",
    "engine/scene/entity.cpp -> engine/geometry/picker.h",
    "engine/scene/entity.cpp -> engine/geometry/surface.h",
    "engine/scene/pivot.cpp -> engine/render/entity_copy.h",
    "engine/scene/references.cpp -> engine/geometry/collision_pass.h",
    "engine/scene/references.cpp -> engine/geometry/picker.h",
    "engine/scene/references.cpp -> engine/render/particle_emitter.h",
};

// Files that still call OpenGL outside the drawing folders.
const std::set<std::string> kKnownGl = {};

struct Finding {
  std::set<std::string> upward;
  std::set<std::string> gl;
};

bool IsSource(const fs::path& path) {
  const auto ext = path.extension().string();
  return ext == ".h" || ext == ".cpp" || ext == ".c" || ext == ".inl";
}

// The layered folder a tree-relative path belongs to ("engine/scene/x.h" -> "engine/scene"),
// or empty when it lies outside every layered folder.
std::string LayerOf(const std::string& relative) {
  std::string best;
  for (const auto& [folder, below] : kMayInclude) {
    if (relative.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
  }
  return best;
}

// The text with comments and string/character literals blanked, lines kept, so that prose
// naming a GL function does not count as a call.
std::string CodeOnly(const std::string& text) {
  std::string out = text;
  enum { kCode, kLine, kBlock, kString, kChar } state = kCode;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    const char next = i + 1 < out.size() ? out[i + 1] : '\0';
    const bool blank = c != '\n';
    switch (state) {
      case kCode:
        if (c == '/' && next == '/') {
          state = kLine;
          out[i] = ' ';
        } else if (c == '/' && next == '*') {
          state = kBlock;
          out[i] = ' ';
        } else if (c == '"') {
          state = kString;
        } else if (c == '\'') {
          state = kChar;
        }
        break;
      case kLine:
        if (c == '\n') state = kCode;
        else out[i] = ' ';
        break;
      case kBlock:
        if (c == '*' && next == '/') {
          state = kCode;
          out[i] = ' ';
          out[++i] = ' ';
        } else if (blank) {
          out[i] = ' ';
        }
        break;
      case kString:
      case kChar:
        if (c == '\\' && next != '\0') {  // an escape hides the character after it
          out[i] = ' ';
          if (next != '\n') out[++i] = ' ';
        } else if (c == (state == kString ? '"' : '\'')) {
          state = kCode;
        } else if (blank) {
          out[i] = ' ';
        }
        break;
    }
  }
  return out;
}

void Scan(const fs::path& root, const fs::path& file, Finding& found) {
  const std::string relative = fs::relative(file, root).generic_string();
  const std::string layer = LayerOf(relative);
  if (layer.empty()) return;
  std::ifstream in(file);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();

  static const std::regex include_line(R"(^\s*#\s*include\s+"([^"]+)\")");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, include_line)) continue;
    const std::string target = m[1];
    const std::string target_layer = LayerOf(target);
    if (target_layer.empty() || target_layer == layer) continue;
    if (!kMayInclude.at(layer).count(target_layer)) found.upward.insert(relative + " -> " + target);
  }

  if (!kNoGl.count(layer)) return;
  static const std::regex gl_header(R"(#\s*include\s*<\s*GL/)");
  static const std::regex gl_call(R"(\bglu?[A-Z]\w*\s*\()");
  const std::string code = CodeOnly(text);
  if (std::regex_search(text, gl_header) || std::regex_search(code, gl_call)) {
    found.gl.insert(relative);
  }
}

Finding ScanTree() {
  const fs::path root = SOURCE_ROOT;
  Finding found;
  for (const auto& [folder, below] : kMayInclude) {
    const fs::path dir = root / folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (entry.is_regular_file() && IsSource(entry.path())) Scan(root, entry.path(), found);
    }
  }
  return found;
}

std::vector<std::string> Minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::vector<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

std::string Lines(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += "  " + item + "\n";
  return out;
}

TEST(Layering, NoIncludeRunsUpALayer) {
  const Finding found = ScanTree();
  const auto fresh = Minus(found.upward, kKnownUpward);
  EXPECT_TRUE(fresh.empty()) << "includes that run up a layer:\n" << Lines(fresh);
  const auto mended = Minus(kKnownUpward, found.upward);
  EXPECT_TRUE(mended.empty()) << "known upward includes now gone; take them off the list:\n"
                              << Lines(mended);
}

TEST(Layering, OpenGlOnlyWhereDrawingLives) {
  const Finding found = ScanTree();
  const auto fresh = Minus(found.gl, kKnownGl);
  EXPECT_TRUE(fresh.empty()) << "OpenGL used outside the drawing folders:\n" << Lines(fresh);
  const auto mended = Minus(kKnownGl, found.gl);
  EXPECT_TRUE(mended.empty()) << "files no longer using OpenGL; take them off the list:\n"
                              << Lines(mended);
}

// The scan itself: a comment or a string naming a GL function is not a call, a real one is.
TEST(Layering, CommentsAndStringsAreNotCode) {
  const std::regex gl_call(R"(\bglu?[A-Z]\w*\s*\()");
  struct Case {
    const char* text;
    bool call;
  } cases[] = {
      {"// calls glEnable(GL_BLEND) once\n", false},
      {"/* glBlendFunc(a, b) */ int x = 0;\n", false},
      {"const char* s = \"glGetString(\";\n", false},
      {"char q = '\\''; glEnable(GL_FOG);\n", true},
      {"  gluPerspective(45, 1, 1, 10);\n", true},
      {"int global(int);\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::regex_search(CodeOnly(c.text), gl_call), c.call) << c.text;
  }
}

}  // namespace
