// The source tree keeps one direction of dependency: a file includes only headers of its own
// folder or of the layers below it, and OpenGL is called only where drawing lives. The test reads
// every source file under the layered folders and reports each include that runs up a layer and
// each GL call or GL header outside the drawing folders. There are no exceptions: a lower layer
// that must reach up does so through a virtual or a hook the higher layer installs.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each layered folder with the folders it may include besides itself, lowest layer first.
// codecs is a leaf under everything: it includes nothing of ours, and every layer may include it.
// framework stands beside the engine: neither includes the other.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"codecs", {}},
    {"engine/scene", {"codecs"}},
    {"engine/geometry", {"codecs", "engine/scene"}},
    {"engine/render", {"codecs", "engine/scene", "engine/geometry"}},
    {"engine/loaders", {"codecs", "engine/scene", "engine/geometry", "engine/render"}},
    {"engine/terrain", {"codecs", "engine/scene", "engine/geometry", "engine/render"}},
    {"engine/commands",
     {"codecs", "engine/scene", "engine/geometry", "engine/render", "engine/loaders", "engine/terrain"}},
    {"framework", {"codecs"}},
    {"binding",
     {"codecs", "engine/scene", "engine/geometry", "engine/render", "engine/loaders", "engine/terrain",
      "engine/commands", "framework"}},
    {"game",
     {"codecs", "engine/scene", "engine/geometry", "engine/render", "engine/loaders", "engine/terrain",
      "engine/commands", "framework", "binding"}},
};

// Folders whose quoted includes must stay inside the folder itself: not even a header of ours
// outside every layer (tools/, tests/) may be named.
const std::set<std::string> kLeaves = {"codecs"};

// Folders that must not call OpenGL (drawing lives in engine/render and engine/terrain; the
// codecs only decode).
const std::set<std::string> kNoGl = {"codecs", "engine/scene", "engine/geometry", "engine/loaders",
                                     "engine/commands"};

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

// True when a file at the tree-relative path may include the header named by target: the
// target lies outside every layered folder, in the file's own folder or in a layer below it.
bool MayInclude(const std::string& file, const std::string& target) {
  const std::string layer = LayerOf(file);
  const std::string target_layer = LayerOf(target);
  if (kLeaves.count(layer)) return target_layer == layer;
  if (layer.empty() || target_layer.empty() || target_layer == layer) return true;
  return kMayInclude.at(layer).count(target_layer) != 0;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// True when the code (comments and literals aside) calls an OpenGL or GLU function: a word that
// starts with "gl" or "glu" and a capital, followed by an opening parenthesis.
bool CallsGl(const std::string& text) {
  const std::string code = CodeOnly(text);
  for (size_t i = 0; i + 2 < code.size(); ++i) {
    if (code.compare(i, 2, "gl") != 0 || (i > 0 && IsWordChar(code[i - 1]))) continue;
    size_t j = i + 2;
    if (code.compare(j, 1, "u") == 0 && j + 1 < code.size() && std::isupper(static_cast<unsigned char>(code[j + 1])))
      ++j;
    if (j >= code.size() || !std::isupper(static_cast<unsigned char>(code[j]))) continue;
    while (j < code.size() && IsWordChar(code[j])) ++j;
    while (j < code.size() && std::isspace(static_cast<unsigned char>(code[j]))) ++j;
    if (j < code.size() && code[j] == '(') return true;
  }
  return false;
}

// The text between the delimiters of an include line ("#include <GL/glew.h>" gives "GL/glew.h"),
// with the opening delimiter in open; empty when the line is no include.
std::string IncludedName(const std::string& line, char& open) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return "";
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return "";
  open = line[i];
  const size_t end = line.find(open == '"' ? '"' : '>', i + 1);
  return end == std::string::npos ? "" : line.substr(i + 1, end - i - 1);
}

void Scan(const fs::path& root, const fs::path& file, Finding& found) {
  const std::string relative = fs::relative(file, root).generic_string();
  const std::string layer = LayerOf(relative);
  if (layer.empty()) return;
  std::ifstream in(file);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();

  bool gl_header = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    char open = 0;
    const std::string target = IncludedName(line, open);
    if (target.empty()) continue;
    if (open == '<') {
      gl_header = gl_header || target.rfind("GL/", 0) == 0;
    } else if (!MayInclude(relative, target)) {
      found.upward.insert(relative + " -> " + target);
    }
  }

  if (!kNoGl.count(layer)) return;
  if (gl_header || CallsGl(text)) {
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

std::string Lines(const std::set<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += "  " + item + "\n";
  return out;
}

TEST(Layering, NoIncludeRunsUpALayer) {
  const Finding found = ScanTree();
  EXPECT_TRUE(found.upward.empty()) << "includes that run up a layer:\n" << Lines(found.upward);
}

TEST(Layering, OpenGlOnlyWhereDrawingLives) {
  const Finding found = ScanTree();
  EXPECT_TRUE(found.gl.empty()) << "OpenGL used outside the drawing folders:\n" << Lines(found.gl);
}

// The rule itself, on cases whose answer is known: down and sideways within a folder pass, up and
// across the framework boundary fail.
TEST(Layering, RuleTable) {
  struct Case {
    const char* file;
    const char* target;
    bool allowed;
  } cases[] = {
      {"engine/render/camera.cpp", "engine/scene/entity.h", true},
      {"engine/scene/entity.cpp", "engine/scene/pivot.h", true},
      {"engine/scene/entity.cpp", "engine/geometry/mesh.h", false},
      {"engine/geometry/mesh.cpp", "engine/render/texture.h", false},
      {"engine/loaders/b3d_reader.cpp", "engine/terrain/terrain.h", false},
      {"engine/terrain/terrain.cpp", "engine/commands/commands.h", false},
      {"engine/render/texture.cpp", "framework/pixmap.h", false},
      {"framework/graphics.cpp", "engine/scene/global.h", false},
      {"binding/mesh.cpp", "engine/commands/commands.h", true},
      {"binding/mesh.cpp", "game/player.h", false},
      {"game/player.cpp", "binding/api.h", true},
      {"engine/scene/file.cpp", "stb_image.h", true},
      {"engine/render/decoded_image.cpp", "codecs/bmp_rle.h", true},
      {"framework/platform/stb_codecs.cpp", "codecs/bmp_rle.h", true},
      {"game/level.cpp", "codecs/bmp_format.h", true},
      {"codecs/bmp_rle.cpp", "codecs/bmp_format.h", true},
      {"codecs/bmp_rle.cpp", "engine/scene/file.h", false},
      {"codecs/bmp_rle.cpp", "framework/pixmap.h", false},
      {"codecs/bmp_rle.cpp", "tools/assets/writer.h", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MayInclude(c.file, c.target), c.allowed) << c.file << " -> " << c.target;
}

// Include lines as the scan reads them, spacing and both delimiters.
TEST(Layering, IncludeLines) {
  struct Case {
    const char* line;
    const char* name;
    char open;
  } cases[] = {
      {"#include \"engine/scene/entity.h\"", "engine/scene/entity.h", '"'},
      {"  #  include  <GL/glew.h>", "GL/glew.h", '<'},
      {"// #include \"engine/render/camera.h\"", "", 0},
      {"#define include \"x.h\"", "", 0},
      {"#include \"unterminated.h", "", '"'},
  };
  for (const auto& c : cases) {
    char open = 0;
    EXPECT_EQ(IncludedName(c.line, open), c.name) << c.line;
    if (*c.name != 0) {
      EXPECT_EQ(open, c.open) << c.line;
    }
  }
}

// The scan itself: a comment or a string naming a GL function is not a call, a real one is.
TEST(Layering, CommentsAndStringsAreNotCode) {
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
  for (const auto& c : cases) EXPECT_EQ(CallsGl(c.text), c.call) << c.text;
}

}  // namespace
