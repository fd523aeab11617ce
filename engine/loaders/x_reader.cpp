// The X reader: the header check, one pass that cuts the text into its block tree, then one
// pass over the Mesh blocks that turns each into surfaces. Lists are read as far as their text
// goes, whatever their counts say.
#include "engine/loaders/x_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/file.h"

namespace {

// Surfaces keep 16-bit corners: a surface holds at most this many vertices, and a material
// surface, which copies three vertices per triangle, a third as many triangles.
constexpr int kMaxSurfaceVertices = 65535;
constexpr int kMaxMaterialTriangles = kMaxSurfaceVertices / 3;

// ---- Numbers, always in the C locale ----

bool IsSpace(char c) { return static_cast<unsigned char>(c) <= 32; }

// Plain decimals of up to 15 digits ("-12.500000") are exact as a 53-bit integer and so are the
// powers of ten up to 1e22, so one division gives the correctly rounded value; everything else
// goes through from_chars. Both ignore the locale.
bool ParsePlainDecimal(std::string_view s, double& v) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  i += negative;
  long long mantissa = 0;
  int digits = 0, fraction = -1;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 15) return false;
      mantissa = mantissa * 10 + (c - '0');
      fraction += fraction >= 0;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else if (c == 'e' || c == 'E') {
      return false;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  v = static_cast<double>(mantissa) / kPowers[fraction > 0 ? fraction : 0];
  if (negative) v = -v;
  return true;
}

// As atof: leading blanks skipped, as much of a number as is there, 0 when there is none.
double ParseDouble(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  if (i < s.size() && s[i] == '+' && (i + 1 == s.size() || s[i + 1] != '-')) ++i;
  double v = 0;
  if (ParsePlainDecimal(s.substr(i), v)) return v;
  if (std::from_chars(s.data() + i, s.data() + s.size(), v).ec != std::errc()) return 0;
  return v;
}

// Calls f on each piece of s between occurrences of sep (empty pieces included, and the piece
// after the last sep always), until f returns false.
template <class F>
void ForEachPiece(std::string_view s, char sep, F&& f) {
  for (size_t start = 0;;) {
    size_t end = start;
    while (end < s.size() && s[end] != sep) ++end;
    if (!f(s.substr(start, end - start)) || end == s.size()) return;
    start = end + 1;
  }
}

// A block's data without blanks and line ends.
std::string Compact(std::string_view text) {
  std::string s(text.size(), '\0');
  size_t n = 0;
  for (char c : text) {
    s[n] = c;
    n += !IsSpace(c);
  }
  s.resize(n);
  return s;
}

// ---- Lists, read in place ----
//
// A block's data means what it says with its blanks and line ends taken out ("1 2;" is 12): the
// readers below walk the text as written and read it that way, without a copy of it.

size_t SkipSpaces(std::string_view s, size_t i) {
  while (i < s.size() && IsSpace(s[i])) ++i;
  return i;
}

// The run of digits at p, as far as 8 of them, when 8 characters can be read there: returns
// how many digits lead (0 to 8) and sets value to what they say.
int LeadingDigits(const char* p, uint64_t& value) {
  uint64_t x;
  std::memcpy(&x, p, 8);  // the first character in the lowest byte
  constexpr uint64_t kHighs = 0xF0F0F0F0F0F0F0F0ull, kThrees = 0x3030303030303030ull;
  // A nonzero byte for every character that is no digit (one past '9' or past 0xF9 may carry
  // into the next byte, which only lies after a byte found already).
  const uint64_t other = ((x & kHighs) ^ kThrees) | (((x + 0x0606060606060606ull) & kHighs) ^ kThrees);
  const int n = other ? std::countr_zero(other) / 8 : 8;
  value = 0;
  if (n == 0) return 0;
  uint64_t v = (x - kThrees) << (8 * (8 - n));  // the digits alone, as the last n of 8
  v = v * 10 + (v >> 8);                         // pairs
  v = ((v & 0x000000FF000000FFull) * 0x000F424000000064ull + ((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull) >> 32;
  value = v;
  return n;
}

// As atoi over the text from p with its blanks taken out, clamped to a range no list can reach
// (so a count never overflows): sets v and returns where the number's text stops.
const char* ScanInt(const char* p, const char* end, long long& v) {
  while (p < end && IsSpace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  v = 0;
  if (end - p >= 8) {
    uint64_t lead;
    const int n = LeadingDigits(p, lead);
    v = static_cast<long long>(lead);
    p += n;
  }
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    if (digit < 10)
      v = std::min(v * 10 + digit, 1LL << 40);
    else if (!IsSpace(*p))
      break;
  }
  if (negative) v = -v;
  return p;
}

long long ParseInt(std::string_view s) {
  long long v;
  ScanInt(s.data(), s.data() + s.size(), v);
  return v;
}

constexpr uint64_t kDigitScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A plain decimal written in one run from p ("-12.5"; blanks and commas before it passed over):
// sets v and returns where it stops, or null when the text there is no such decimal of up to 15
// digits (as exact as ParsePlainDecimal makes it).
const char* ScanPlainDecimal(const char* p, const char* end, double& v) {
  while (p < end && (IsSpace(*p) || *p == ',')) ++p;
  const bool negative = p < end && *p == '-';
  p += negative;
  uint64_t mantissa = 0;
  // Appends the run of digits at p to the mantissa; returns how many there were (past 15, some).
  const auto digit_run = [&] {
    const char* const first = p;
    for (uint64_t lead; end - p >= 8 && p - first <= 15;) {
      const int n = LeadingDigits(p, lead);
      mantissa = mantissa * kDigitScales[n] + lead;
      p += n;
      if (n < 8) return p - first;
    }
    for (unsigned digit; p < end && (digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) < 10; ++p)
      mantissa = mantissa * 10 + digit;
    return p - first;
  };
  long digits = digit_run(), fraction = 0;
  if (p < end && *p == '.') {
    ++p;
    fraction = digit_run();
    digits += fraction;
  }
  if (digits == 0 || digits > 15) return nullptr;
  v = static_cast<double>(mantissa) / kPowersOfTen[fraction];
  if (negative) v = -v;
  return p;
}

// One number of a list: the piece with its blanks and commas taken out, read as ParseDouble
// reads it. A plain decimal written in one run is read where it stands; anything else goes
// through a copy.
double PieceNumber(std::string_view piece, std::string& scratch) {
  const char* const end = piece.data() + piece.size();
  double v;
  const char* p = ScanPlainDecimal(piece.data(), end, v);
  while (p && p < end && IsSpace(*p)) ++p;
  if (p == end) return v;
  scratch = Compact(piece);
  std::erase(scratch, ',');
  return ParseDouble(scratch);
}

// A counted list "count;items;;" read piece by piece: the count, then the items' pieces between
// ";" (the piece after the last ";" too when the text ends before the ";;"), then the text after
// the ";;". The ";;" is the first pair of ";" after the count's one, blanks between them
// ignored. A text without ";" has count 0 and no pieces.
class ListReader {
 public:
  explicit ListReader(std::string_view text) : text_(text) {
    const size_t semi = text.find(';');
    if (semi == std::string_view::npos) {
      Finish(text.size());
      return;
    }
    count_ = std::max(ParseInt(text.substr(0, semi)), 0LL);
    next_ = semi + 1;
  }

  long long count() const { return count_; }
  // The text from the next piece on (a bound on what the pieces left can hold).
  size_t left() const { return done_ ? 0 : text_.size() - next_; }

  bool NextPiece(std::string_view& piece) {
    if (done_) return false;
    const size_t end = text_.find(';', next_);
    piece = text_.substr(next_, end == std::string_view::npos ? std::string_view::npos : end - next_);
    EndPiece(end);
    return true;
  }

  // The next piece as a number (PieceNumber); a plain one is read in the same pass that finds
  // the piece's end.
  bool NextNumber(double& v, std::string& scratch) {
    if (done_) return false;
    const char* const end = text_.data() + text_.size();
    const char* p = ScanPlainDecimal(text_.data() + next_, end, v);
    while (p && p < end && IsSpace(*p)) ++p;
    if (p && p < end && *p == ';') {
      EndPiece(static_cast<size_t>(p - text_.data()));
      return true;
    }
    std::string_view piece;
    NextPiece(piece);
    v = PieceNumber(piece, scratch);
    return true;
  }

  // The next piece as the corner indices of a face ("i,j,k", one leading comma passed over): up
  // to 5 of them, each read as ParseInt, the text between commas after the fifth left unread.
  // Sets n to how many were read.
  bool NextCorners(long long (&c)[5], int& n) {
    if (done_) return false;
    const char* const end = text_.data() + text_.size();
    const char* p = text_.data() + next_;
    while (p < end && IsSpace(*p)) ++p;
    if (p < end && *p == ',') ++p;
    n = 0;
    for (;;) {
      p = ScanInt(p, end, c[n++]);
      while (p < end && *p != ',' && *p != ';') ++p;
      if (n == 5 || p == end || *p == ';') break;
      ++p;
    }
    if (p < end && *p != ';') p = static_cast<const char*>(std::memchr(p, ';', static_cast<size_t>(end - p)));
    EndPiece(p && p < end ? static_cast<size_t>(p - text_.data()) : std::string_view::npos);
    return true;
  }

  // The text after the list's ";;" (none when there is no ";;"); the pieces not read are passed.
  std::string_view Rest() {
    std::string_view piece;
    while (NextPiece(piece)) {
    }
    return text_.substr(rest_);
  }

 private:
  // The piece read ends at the ";" at end (npos: at the end of the text).
  void EndPiece(size_t end) {
    if (end == std::string_view::npos) return Finish(text_.size());
    const size_t after = SkipSpaces(text_, end + 1);
    if (after < text_.size() && text_[after] == ';') return Finish(after + 1);
    next_ = end + 1;
  }
  void Finish(size_t rest) {
    done_ = true;
    rest_ = rest;
  }

  std::string_view text_;
  long long count_ = 0;
  size_t next_ = 0;
  size_t rest_ = 0;
  bool done_ = false;
};

// Reads up to max numbers from the list's pieces.
std::vector<double> ReadNumbers(ListReader& list, size_t max) {
  std::vector<double> out;
  if (max == 0) return out;
  std::string scratch;
  out.reserve(std::min(max, list.left() / 2 + 1));  // room for a list of numbers of one digit and more
  double v;
  while (out.size() < max && list.NextNumber(v, scratch)) out.push_back(v);
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// ---- Block tree ----

// The pieces of a block's own text while the tree is cut: views into the source, joined into
// XNode::text once the block is whole, so that long data is copied once.
using TextPieces = std::vector<std::string_view>;

bool IsSeparator(char c) { return c == ';' || c == ',' || c == '"'; }

// The first "{", "}" or '"' at or after i (the text's size when there is none), eight
// characters to a step.
size_t FindBraceOrQuote(std::string_view s, size_t i) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  // Nonzero when a byte of x is c (the zero-byte test on x with c's bits flipped).
  const auto holds = [](uint64_t x, char c) {
    const uint64_t y = x ^ (kOnes * static_cast<unsigned char>(c));
    return (y - kOnes) & ~y & kHighs;
  };
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t x;
    std::memcpy(&x, s.data() + i, 8);
    if (holds(x, '{') | holds(x, '}') | holds(x, '"')) break;
  }
  while (i < s.size() && s[i] != '{' && s[i] != '}' && s[i] != '"') ++i;
  return i;
}

// Takes the header of a block that opens now off the end of its parent's text: what follows the
// parent's last data separator.
std::string CutHeader(TextPieces& pieces) {
  std::string header;
  while (!pieces.empty()) {
    const std::string_view last = pieces.back();
    size_t i = last.size();
    while (i > 0 && !IsSeparator(last[i - 1])) --i;
    header.insert(0, last.substr(i));
    if (i > 0) {
      pieces.back() = last.substr(0, i);
      break;
    }
    pieces.pop_back();
  }
  return header;
}

// Opens a block under parent: the first header word is its name, the second its instance name.
XNode* OpenBlock(XTree& tree, XNode& parent, const std::string& header_text) {
  std::string_view header = Trim(header_text);
  XNode& node = tree.nodes.emplace_back();
  for (int word = 0; word < 2 && !header.empty(); ++word) {
    size_t end = 0;
    while (end < header.size() && !IsSpace(header[end])) ++end;
    if (word == 0)
      node.name = Lower(header.substr(0, end));
    else
      node.instance_name = header.substr(0, end);
    header = Trim(header.substr(end));
  }
  node.parent = &parent;
  parent.children.push_back(&node);
  return &node;
}

void Collect(const XNode& node, std::string_view name, bool below, std::vector<const XNode*>& out) {
  if (node.name == name) out.push_back(&node);
  if (below && node.name == "mesh" && name != "mesh") return;
  for (const XNode* child : node.children) Collect(*child, name, true, out);
}

const XNode* FirstChild(const XNode& node, std::string_view name) {
  for (const XNode* child : node.children)
    if (child->name == name) return child;
  return nullptr;
}

// ---- Frames ----

// A .x matrix: row-major, row vectors, the translation in f[12] to f[14].
struct XMatrix {
  double f[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  XMatrix Then(const XMatrix& b) const {
    XMatrix c;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += f[4 * i + k] * b.f[4 * k + j];
        c.f[4 * i + j] = sum;
      }
    return c;
  }
  bool LinearIsIdentity() const {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (f[4 * i + j] != (i == j ? 1.0 : 0.0)) return false;
    return true;
  }
};

// The frame's FrameTransformMatrix; the identity without one or with fewer than 16 numbers.
XMatrix FrameMatrix(const XNode& frame) {
  XMatrix m;
  const XNode* node = FirstChild(frame, "frametransformmatrix");
  if (!node) return m;
  double f[16];
  int n = 0;
  ForEachPiece(node->text, ',', [&](std::string_view piece) {
    f[n++] = ParseDouble(piece);
    return n < 16;
  });
  if (n == 16) std::copy(f, f + 16, m.f);
  return m;
}

bool IsWorld(const XNode& frame) { return Lower(frame.instance_name) == "world"; }

// The matrix that places a mesh: the frames around it that are not named World, innermost
// first. False when frames surround it and every one of them is named World.
bool MeshPlacement(const XNode& mesh, XMatrix& placement) {
  bool framed = false, placed = false;
  for (const XNode* n = mesh.parent; n; n = n->parent) {
    if (n->name != "frame") continue;
    framed = true;
    if (IsWorld(*n)) continue;
    placed = true;
    placement = placement.Then(FrameMatrix(*n));
  }
  return placed || !framed;
}

// ---- Brushes ----

struct BrushDeleter {
  void operator()(Brush* b) const { Brush::FreeBrush(b); }
};
using BrushPtr = std::unique_ptr<Brush, BrushDeleter>;

// The first text in double quotes in the block or below it; false when there is none.
bool FirstQuoted(const XNode& node, std::string& out) {
  const size_t open = node.text.find('"');
  if (open != std::string::npos) {
    const size_t close = node.text.find('"', open + 1);
    if (close == std::string::npos) return false;
    out = node.text.substr(open + 1, close - open - 1);
    return true;
  }
  for (const XNode* child : node.children)
    if (FirstQuoted(*child, out)) return true;
  return false;
}

// Red, green, blue and alpha from the material's face colour; its texture in slot 0.
BrushPtr MakeBrush(const XNode& material, bool load_textures) {
  const std::string data = Compact(material.text);
  std::vector<double> rgba;
  std::string scratch;
  ForEachPiece(std::string_view(data).substr(0, data.find(";;")), ';', [&](std::string_view piece) {
    rgba.push_back(PieceNumber(piece, scratch));
    return rgba.size() < 4;
  });
  const auto channel = [&](size_t i) { return i < rgba.size() ? rgba[i] : 0.0; };
  BrushPtr brush(Brush::CreateBrush(static_cast<float>(channel(0) * 255), static_cast<float>(channel(1) * 255),
                                    static_cast<float>(channel(2) * 255)));
  brush->BrushAlpha(static_cast<float>(channel(3)));
  std::string file;
  if (load_textures && FirstQuoted(material, file))
    if (Texture* t = Texture::LoadTexture(file, 0)) brush->BrushTexture(t, 0, 0);
  return brush;
}

// The materials written outside meshes, with their instance names; they live for one load.
class NamedBrushes {
 public:
  void Add(const std::string& name, BrushPtr brush) {
    last_of_name_[name] = brush.get();
    brushes_.push_back(std::move(brush));
  }
  // The last one of that name, or none.
  const Brush* Find(std::string_view name) const {
    const auto it = last_of_name_.find(std::string(name));
    return it == last_of_name_.end() ? nullptr : it->second;
  }

 private:
  std::vector<BrushPtr> brushes_;
  std::unordered_map<std::string, const Brush*> last_of_name_;
};

// ---- One mesh block ----

// The block's geometry as read: vertices moved, faces cut into triangles.
struct XGeometry {
  std::vector<float> positions;  // x, y, z per vertex
  std::vector<float> normals;    // x, y, z for the first normal_count vertices
  std::vector<float> uvs;        // u, v for the first uv_count vertices
  int vertex_count = 0, normal_count = 0, uv_count = 0;
  bool has_normals = false;
  std::vector<int> tris;        // three vertex numbers per triangle
  std::vector<int> face_first;  // per face, its first triangle
  std::vector<int> face_tris;   // per face, 0, 1 or 2 triangles
  // The normals block: its normals (turned with the vertices) and, per triangle corner, the one
  // its face names (-1 where the face names none).
  std::vector<float> normal_list;
  std::vector<int> corner_normals;
};

// The corners of the triangles of a face of three or four corners, in the order they are added.
constexpr int kFaceCorners[2][3] = {{0, 1, 2}, {2, 3, 0}};

void ReadVertices(XGeometry& g, ListReader& list, const XMatrix& m) {
  const std::vector<double> v = ReadNumbers(list, static_cast<size_t>(std::min(list.count(), 1LL << 32) * 3));
  g.vertex_count = static_cast<int>(v.size() / 3);
  g.positions.resize(3 * static_cast<size_t>(g.vertex_count));
  for (size_t i = 0; i < g.positions.size(); i += 3)
    for (int a = 0; a < 3; ++a)
      g.positions[i + a] = static_cast<float>(v[i] * m.f[a] + v[i + 1] * m.f[4 + a] + v[i + 2] * m.f[8 + a] + m.f[12 + a]);
}

// Calls f(corners, n) on each face of a face list ("n;i,j,k;, ..."), as many as its count says
// and its text holds; n is the number of indices the face gives, of which at most 5 are read.
template <class F>
void ForEachFace(ListReader& list, F&& f) {
  for (long long faces = 0; faces < list.count(); ++faces) {
    std::string_view corner_count;  // not needed
    long long c[5];
    int n;
    if (!list.NextPiece(corner_count) || !list.NextCorners(c, n)) return;
    f(c, n);
  }
}

// A face of three corners gives one triangle, of four two; a face of any other size or with a
// corner past the vertices gives none but keeps its number.
void ReadFaces(XGeometry& g, ListReader& list) {
  // Room for the faces stated, as far as the text can hold them (a face takes 8 characters or
  // more: "3;i,j,k;").
  const size_t faces = static_cast<size_t>(std::min<long long>(list.count(), static_cast<long long>(list.left() / 8 + 1)));
  g.face_first.reserve(faces);
  g.face_tris.reserve(faces);
  g.tris.reserve(3 * faces);
  ForEachFace(list, [&](const long long* c, int n) {
    const bool inside = std::all_of(c, c + n, [&](long long v) { return v >= 0 && v < g.vertex_count; });
    g.face_first.push_back(static_cast<int>(g.tris.size() / 3));
    const int tris = inside && (n == 3 || n == 4) ? n - 2 : 0;
    g.face_tris.push_back(tris);
    for (int t = 0; t < tris; ++t)
      for (int k : kFaceCorners[t]) g.tris.push_back(static_cast<int>(c[k]));
  });
}

// The face list after the normals: entry i names the normals of face i's corners, in the order
// of the face's vertex indices. An entry with another number of corners than its face, or that
// names a normal past the list, gives that face's corners none.
void ReadFaceNormals(XGeometry& g, ListReader& list) {
  g.corner_normals.assign(g.tris.size(), -1);
  const long long normals = static_cast<long long>(g.normal_list.size() / 3);
  size_t face = 0;
  ForEachFace(list, [&](const long long* c, int n) {
    if (face >= g.face_first.size()) return;
    const int tris = g.face_tris[face];
    const int first = g.face_first[face++];
    const bool fits = n == tris + 2 && std::all_of(c, c + n, [&](long long i) { return i >= 0 && i < normals; });
    if (tris == 0 || !fits) return;
    for (int t = 0; t < tris; ++t)
      for (int k = 0; k < 3; ++k)
        g.corner_normals[3 * static_cast<size_t>(first + t) + k] = static_cast<int>(c[kFaceCorners[t][k]]);
  });
}

// The normals, turned by the inverse transpose of the placement and renormalised, and the face
// list that gives each corner its normal.
void ReadNormals(XGeometry& g, const XNode& block, const XMatrix& m) {
  ListReader list(block.text);
  const std::vector<double> n = ReadNumbers(list, static_cast<size_t>(list.count() * 3));
  g.has_normals = true;
  g.normal_list.assign(n.begin(), n.begin() + static_cast<ptrdiff_t>(n.size() / 3 * 3));
  ListReader face_normals(list.Rest());
  ReadFaceNormals(g, face_normals);
  if (m.LinearIsIdentity()) return;
  const double* r[3] = {m.f, m.f + 4, m.f + 8};
  const auto cross = [](const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  double cof[3][3];
  cross(r[1], r[2], cof[0]);
  cross(r[2], r[0], cof[1]);
  cross(r[0], r[1], cof[2]);
  const double det = r[0][0] * cof[0][0] + r[0][1] * cof[0][1] + r[0][2] * cof[0][2];
  const double sign = det < 0 ? -1 : 1;
  for (size_t i = 0; i < g.normal_list.size(); i += 3) {
    double out[3];
    for (int a = 0; a < 3; ++a)
      out[a] = sign * (n[i] * cof[0][a] + n[i + 1] * cof[1][a] + n[i + 2] * cof[2][a]);
    const double len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    for (int a = 0; a < 3; ++a) g.normal_list[i + a] = static_cast<float>(len > 0 ? out[a] / len : out[a]);
  }
}

// A normal of the list as bits, with -0 taken as 0, so that equal normals compare equal (and a
// NaN compares like itself).
using NormalKey = std::array<uint32_t, 3>;

NormalKey NormalBits(const XGeometry& g, int n) {
  NormalKey bits;
  for (int a = 0; a < 3; ++a) {
    const float f = g.normal_list[3 * static_cast<size_t>(n) + a];
    bits[a] = std::bit_cast<uint32_t>(f == 0 ? 0.0f : f);
  }
  return bits;
}

struct NormalKeyHash {
  size_t operator()(const NormalKey& k) const {
    uint64_t h = k[0];
    h = h * 0x9E3779B97F4A7C15ull ^ k[1];
    h = h * 0x9E3779B97F4A7C15ull ^ k[2];
    return static_cast<size_t>(h * 0x9E3779B97F4A7C15ull >> 16);
  }
};

// Per normal of the list, the first one equal to it: equal normals get one number.
std::vector<int> DistinctNormals(const XGeometry& g) {
  const int listed = static_cast<int>(g.normal_list.size() / 3);
  std::vector<int> first(listed);
  std::unordered_map<NormalKey, int, NormalKeyHash> seen;
  seen.reserve(static_cast<size_t>(listed));
  for (int n = 0; n < listed; ++n) first[n] = seen.try_emplace(NormalBits(g, n), n).first->second;
  return first;
}

// Gives every vertex its normal through the corners that use it. A vertex keeps the first normal
// its corners name; a corner naming another one moves to a copy of the vertex that holds it (one
// copy per vertex and normal), so hard edges stay hard. A vertex no corner names a normal for
// keeps normal i of the list when there is one, as files without face normals give it.
void SplitVerticesByNormals(XGeometry& g) {
  const int listed = static_cast<int>(g.normal_list.size() / 3);
  const int original = g.vertex_count;
  g.uvs.resize(2 * static_cast<size_t>(original), 0.0f);  // copies take their vertex's coordinates
  g.uv_count = original;
  const std::vector<int> distinct = DistinctNormals(g);
  std::vector<int> normal_of(original, -1);
  std::unordered_map<uint64_t, int> copies;  // vertex and distinct normal -> the copy
  for (size_t i = 0; i < g.tris.size() && i < g.corner_normals.size(); ++i) {
    const int n = g.corner_normals[i];
    const int v = g.tris[i];
    if (n < 0) continue;
    if (normal_of[v] < 0) normal_of[v] = n;
    if (distinct[normal_of[v]] == distinct[n]) continue;
    const uint64_t key = static_cast<uint64_t>(v) << 32 | static_cast<uint32_t>(distinct[n]);
    auto [it, fresh] = copies.try_emplace(key, g.vertex_count);
    if (fresh) {
      for (int a = 0; a < 3; ++a) g.positions.push_back(g.positions[3 * static_cast<size_t>(v) + a]);
      for (int a = 0; a < 2; ++a) g.uvs.push_back(g.uvs[2 * static_cast<size_t>(v) + a]);
      normal_of.push_back(n);
      ++g.vertex_count;
      ++g.uv_count;
    }
    g.tris[i] = it->second;
  }
  g.normals.assign(3 * static_cast<size_t>(g.vertex_count), 0.0f);
  for (int v = 0; v < g.vertex_count; ++v) {
    const int n = normal_of[v] >= 0 ? normal_of[v] : v < original && v < listed ? v : -1;
    if (n >= 0) std::copy_n(&g.normal_list[3 * static_cast<size_t>(n)], 3, &g.normals[3 * static_cast<size_t>(v)]);
  }
  g.normal_count = g.vertex_count;
}

void ReadTexCoords(XGeometry& g, const XNode& block) {
  ListReader list(block.text);
  const long long count = std::min<long long>(list.count(), g.vertex_count);
  const std::vector<double> uv = ReadNumbers(list, static_cast<size_t>(count * 2));
  g.uv_count = static_cast<int>(uv.size() / 2);
  g.uvs.assign(uv.begin(), uv.begin() + 2 * g.uv_count);
}

// The surfaces holding the block's own triangles: one with every vertex in file order when they
// fit, else as many as needed, each with the vertices its triangles use.
struct ObjectParts {
  std::vector<Surface*> parts;
  std::vector<int> part_of;   // per triangle
  std::vector<int> local_of;  // per triangle, its number within its part
};

Surface* NewPart(Mesh& mesh, ObjectParts& o) {
  Surface* s = new Surface();  // listed straight into the mesh, so an emptied one can go again
  mesh.surf_list.push_back(s);
  ++mesh.no_surfs;
  o.parts.push_back(s);
  return s;
}

// Appends values to an array whose room is reserved, without a call per value.
void Append(std::vector<float>& v, std::initializer_list<float> values) {
  for (float f : values) v.push_back(f);
}

// Vertex v of the geometry as a new vertex of s: what AddVertex, VertexNormal and
// VertexTexCoords store.
void AddPartVertex(Surface& s, const XGeometry& g, int v) {
  const size_t i = static_cast<size_t>(v);
  Append(s.vert_coords, {g.positions[3 * i], g.positions[3 * i + 1], -g.positions[3 * i + 2]});
  if (v < g.normal_count)
    Append(s.vert_norm, {g.normals[3 * i], g.normals[3 * i + 1], -g.normals[3 * i + 2]});
  else
    Append(s.vert_norm, {0.0f, 0.0f, 0.0f});
  Append(s.vert_col, {1.0f, 1.0f, 1.0f, 1.0f});
  if (v < g.uv_count)
    Append(s.vert_tex_coords0, {g.uvs[2 * i], g.uvs[2 * i + 1]});
  else
    Append(s.vert_tex_coords0, {0.0f, 0.0f});
  Append(s.vert_tex_coords1, {0.0f, 0.0f});
  ++s.no_verts;
}

ObjectParts BuildObjectParts(Mesh& mesh, const XGeometry& g) {
  ObjectParts o;
  const int tri_count = static_cast<int>(g.tris.size() / 3);
  o.part_of.resize(tri_count);
  o.local_of.resize(tri_count);
  if (g.vertex_count <= kMaxSurfaceVertices) {
    Surface* s = NewPart(mesh, o);
    s->ReserveVertices(static_cast<size_t>(g.vertex_count));
    s->tris.reserve(3 * static_cast<size_t>(tri_count));
    for (int v = 0; v < g.vertex_count; ++v) AddPartVertex(*s, g, v);
    for (int t = 0; t < tri_count; ++t) {
      o.part_of[t] = 0;
      o.local_of[t] = s->AddTriangle(g.tris[3 * t], g.tris[3 * t + 1], g.tris[3 * t + 2]) - 1;
    }
    return o;
  }
  std::vector<int> stamp(g.vertex_count, -1), local(g.vertex_count, 0);
  Surface* s = nullptr;
  for (int t = 0; t < tri_count; ++t) {
    const int* c = &g.tris[3 * t];
    const int part = static_cast<int>(o.parts.size()) - 1;
    int fresh = 0;
    for (int k = 0; k < 3; ++k) fresh += stamp[c[k]] != part && (k == 0 || c[k] != c[0]) && (k < 2 || c[2] != c[1]);
    if (!s || s->no_verts + fresh > kMaxSurfaceVertices) s = NewPart(mesh, o);
    const int now = static_cast<int>(o.parts.size()) - 1;
    for (int k = 0; k < 3; ++k)
      if (stamp[c[k]] != now) {
        stamp[c[k]] = now;
        local[c[k]] = s->no_verts;
        AddPartVertex(*s, g, c[k]);
      }
    o.part_of[t] = now;
    o.local_of[t] = s->AddTriangle(local[c[0]], local[c[1]], local[c[2]]) - 1;
  }
  return o;
}

// Copies triangles into s, each with three new vertices of its own: what AddVertex,
// VertexNormal, VertexTexCoords and AddTriangle store, written in place. corner(t, k, coords,
// normal, uv) writes corner k of triangle t (3, 3 and 2 values as the surface stores them).
template <class Corner>
void CopyTriangles(std::span<const int> triangles, Surface& s, Corner&& corner) {
  const size_t first = static_cast<size_t>(s.no_verts), count = triangles.size();
  s.vert_coords.resize(3 * (first + 3 * count));
  s.vert_norm.resize(3 * (first + 3 * count));
  s.vert_col.resize(4 * (first + 3 * count), 1.0f);
  s.vert_tex_coords0.resize(2 * (first + 3 * count));
  s.vert_tex_coords1.resize(2 * (first + 3 * count), 0.0f);
  const size_t first_corner = s.tris.size();
  s.tris.resize(first_corner + 3 * count);
  float* coords = s.vert_coords.data() + 3 * first;  // (no element when there are no triangles)
  float* normals = s.vert_norm.data() + 3 * first;
  float* uvs = s.vert_tex_coords0.data() + 2 * first;
  uint16_t* corners = s.tris.data() + first_corner;
  size_t v = first;
  for (int t : triangles) {
    for (int k = 0; k < 3; ++k, coords += 3, normals += 3, uvs += 2) corner(t, k, coords, normals, uvs);
    *corners++ = static_cast<uint16_t>(v + 2);  // triangle lists hold the corners reversed
    *corners++ = static_cast<uint16_t>(v + 1);
    *corners++ = static_cast<uint16_t>(v);
    v += 3;
  }
  s.no_verts = static_cast<int>(v);
  s.no_tris += static_cast<int>(count);
  if (count > 0) s.reset_vbo |= 19;  // as AddTriangle marks it
}

// The brushes of a material list, in order: its own materials and references to the load's
// named materials (a reference that names none paints nothing).
struct ListMaterials {
  std::vector<BrushPtr> own;
  std::vector<const Brush*> brushes;
};

ListMaterials ReadListMaterials(const XNode& list, const NamedBrushes& named, bool load_textures) {
  ListMaterials m;
  for (const XNode* child : list.children) {
    if (child->name == "material") {
      m.own.push_back(MakeBrush(*child, load_textures));
      m.brushes.push_back(m.own.back().get());
    } else if (child->name.empty()) {
      m.brushes.push_back(named.Find(Trim(child->text)));
    }
  }
  return m;
}

// A material list as read: per material its brush and the triangles of its faces, in file
// order, and per triangle whether a material took it. Faces whose index names no material stay
// where they are.
struct MaterialFaces {
  ListMaterials materials;
  std::vector<std::vector<int>> triangles_of;  // per material the list may name
  std::vector<bool> named_by_face;             // per material, whether a face names it
  std::vector<bool> claimed;
  bool all_claimed = false;
};

MaterialFaces ReadMaterialList(const XGeometry& g, const XNode& list, const NamedBrushes& named, bool load_textures) {
  MaterialFaces out;
  out.claimed.assign(g.tris.size() / 3, false);
  long long declared[2] = {0, 0};
  int field = 0;
  size_t materials_used = 0;
  std::vector<int> material_of;  // per face read, its material or -1
  out.materials = ReadListMaterials(list, named, load_textures);
  ForEachPiece(list.text, ';', [&](std::string_view piece) {
    if (field < 2) {
      declared[field++] = std::max(ParseInt(piece), 0LL);
      materials_used = static_cast<size_t>(std::min<long long>(declared[0], out.materials.brushes.size()));
      return true;
    }
    const long long faces = std::min<long long>(declared[1], g.face_first.size());
    material_of.reserve(static_cast<size_t>(faces));
    ForEachPiece(piece, ',', [&](std::string_view index) {
      if (static_cast<long long>(material_of.size()) >= faces) return false;
      const long long m = ParseInt(index);
      material_of.push_back(m >= 0 && m < static_cast<long long>(materials_used) ? static_cast<int>(m) : -1);
      return true;
    });
    return false;
  });
  std::vector<size_t> triangles(materials_used, 0);
  for (size_t f = 0; f < material_of.size(); ++f)
    if (material_of[f] >= 0) triangles[material_of[f]] += static_cast<size_t>(g.face_tris[f]);
  out.triangles_of.resize(materials_used);
  for (size_t m = 0; m < materials_used; ++m) out.triangles_of[m].reserve(triangles[m]);
  size_t claimed = 0;
  for (size_t f = 0; f < material_of.size(); ++f) {
    if (material_of[f] < 0) continue;
    for (int t = g.face_first[f]; t < g.face_first[f] + g.face_tris[f]; ++t, ++claimed) {
      out.triangles_of[material_of[f]].push_back(t);
      out.claimed[t] = true;
    }
  }
  out.all_claimed = claimed == out.claimed.size();
  out.named_by_face.assign(materials_used, false);
  for (int m : material_of)
    if (m >= 0) out.named_by_face[m] = true;
  return out;
}

// Each material a face names takes its triangles into surfaces of its own (one, or as many as
// they need), painted with it; corner copies a triangle's corner from where the block's
// triangles are.
template <class Corner>
void ApplyMaterials(Mesh& mesh, const MaterialFaces& faces, Corner&& corner) {
  for (size_t m = 0; m < faces.triangles_of.size(); ++m) {
    if (!faces.named_by_face[m]) continue;
    const std::vector<int>& triangles = faces.triangles_of[m];
    for (size_t done = 0; done == 0 || done < triangles.size(); done += kMaxMaterialTriangles) {
      Surface* s = mesh.CreateSurface();
      const size_t count = std::min<size_t>(triangles.size() - done, kMaxMaterialTriangles);
      CopyTriangles(std::span<const int>(triangles).subspan(done, count), *s, corner);
      if (faces.materials.brushes[m]) s->PaintSurface(faces.materials.brushes[m]);
    }
  }
}

// Takes the claimed triangles out of the object parts in one pass, and the parts left empty out
// of the mesh.
void RemoveClaimed(Mesh& mesh, const ObjectParts& o, const std::vector<bool>& claimed) {
  const bool any = std::find(claimed.begin(), claimed.end(), true) != claimed.end();
  std::vector<std::vector<uint16_t>> kept(o.parts.size());
  for (size_t t = 0; any && t < claimed.size(); ++t) {
    if (claimed[t]) continue;
    const Surface& s = *o.parts[o.part_of[t]];
    for (int k = 0; k < 3; ++k) kept[o.part_of[t]].push_back(static_cast<uint16_t>(s.TriangleVertex(o.local_of[t], k)));
  }
  for (size_t p = 0; p < o.parts.size(); ++p) {
    Surface* s = o.parts[p];
    if (any) {
      s->ClearSurface(0, 1);
      for (size_t i = 0; i < kept[p].size(); i += 3) s->AddTriangle(kept[p][i], kept[p][i + 1], kept[p][i + 2]);
    }
    if (s->no_tris > 0) continue;
    mesh.surf_list.erase(std::find(mesh.surf_list.begin(), mesh.surf_list.end(), s));
    --mesh.no_surfs;
    delete s;
  }
}

void BuildMeshBlock(Mesh& mesh, const XNode& block, const XMatrix& placement, const NamedBrushes& named,
                    bool load_textures) {
  XGeometry g;
  ListReader vertices(block.text);
  ReadVertices(g, vertices, placement);
  ListReader faces(vertices.Rest());
  ReadFaces(g, faces);
  if (const XNode* n = FirstChild(block, "meshnormals")) ReadNormals(g, *n, placement);
  if (const XNode* uv = FirstChild(block, "meshtexturecoords")) ReadTexCoords(g, *uv);
  if (g.has_normals) SplitVerticesByNormals(g);
  MaterialFaces materials;
  const XNode* list = FirstChild(block, "meshmateriallist");
  if (list) materials = ReadMaterialList(g, *list, named, load_textures);
  if (list && materials.all_claimed && g.has_normals) {
    // Every triangle goes to a material surface and no normal is worked out: the corners come
    // straight from the geometry, as the block's own surfaces would hold them.
    ApplyMaterials(mesh, materials, [&](int t, int k, float* coords, float* normal, float* uv) {
      const size_t v = static_cast<size_t>(g.tris[3 * static_cast<size_t>(t) + k]);
      const int vertex = static_cast<int>(v);
      coords[0] = g.positions[3 * v], coords[1] = g.positions[3 * v + 1], coords[2] = -g.positions[3 * v + 2];
      if (vertex < g.normal_count)
        normal[0] = g.normals[3 * v], normal[1] = g.normals[3 * v + 1], normal[2] = -g.normals[3 * v + 2];
      else
        normal[0] = normal[1] = normal[2] = 0.0f;
      if (vertex < g.uv_count)
        uv[0] = g.uvs[2 * v], uv[1] = g.uvs[2 * v + 1];
      else
        uv[0] = uv[1] = 0.0f;
    });
    return;
  }
  const ObjectParts parts = BuildObjectParts(mesh, g);
  if (!g.has_normals) SmoothNormalsTogether(parts.parts);
  if (list)
    ApplyMaterials(mesh, materials, [&](int t, int k, float* coords, float* normal, float* uv) {
      const Surface& from = *parts.parts[parts.part_of[t]];
      const size_t src = from.tris[3 * static_cast<size_t>(parts.local_of[t]) + 2 - k];  // held reversed
      std::copy_n(&from.vert_coords[3 * src], 3, coords);
      std::copy_n(&from.vert_norm[3 * src], 3, normal);
      std::copy_n(&from.vert_tex_coords0[2 * src], 2, uv);
    });
  RemoveClaimed(mesh, parts, list ? materials.claimed : std::vector<bool>(g.tris.size() / 3, false));
}

// ---- The file ----

bool TextHeader(std::string_view data) {
  return data.size() >= 12 && data.substr(0, 4) == "xof " && data.substr(4, 4) == "0302" && data.substr(8, 4) == "txt ";
}

// The text from the first block on: blanks, and lines starting with "/" or "#", before it go.
std::string_view SkipToFirstBlock(std::string_view data) {
  size_t i = 0;
  while (i < data.size()) {
    const char c = data[i];
    if (IsSpace(c)) {
      ++i;
    } else if (c == '/' || c == '#') {
      while (i < data.size() && data[i] != '\r' && data[i] != '\n') ++i;
      if (i < data.size()) ++i;
    } else {
      break;
    }
  }
  return data.substr(i);
}

}  // namespace

XTree ParseXBlocks(std::string_view text) {
  XTree tree;
  tree.nodes.emplace_back();
  std::vector<TextPieces> pieces(1);  // per node, in the order of tree.nodes
  std::vector<size_t> path{0};        // the open blocks, outermost first
  int excess = 0;
  size_t i = 0;
  while (i < text.size()) {
    // Plain text runs up to the next brace or quote and is taken whole.
    const size_t end = FindBraceOrQuote(text, i);
    if (end > i) pieces[path.back()].push_back(text.substr(i, end - i));
    if (end == text.size()) break;
    const char c = text[end];
    i = end + 1;
    if (c == '"') {  // a quoted text is taken whole, braces and all
      const size_t close = text.find('"', i);
      i = close == std::string_view::npos ? text.size() : close + 1;
      pieces[path.back()].push_back(text.substr(end, i - end));
      continue;
    }
    const int depth = static_cast<int>(path.size()) - 1;
    if (c == '{' && depth < kMaxXBlockDepth) {
      const std::string header = CutHeader(pieces[path.back()]);
      OpenBlock(tree, tree.nodes[path.back()], header);
      path.push_back(tree.nodes.size() - 1);
      pieces.emplace_back();
    } else if (c == '{' || excess > 0) {
      excess += c == '{' ? 1 : -1;
      pieces[path.back()].push_back(text.substr(end, 1));
    } else if (path.size() > 1) {
      path.pop_back();
    }
  }
  for (size_t n = 0; n < pieces.size(); ++n) {
    size_t size = 0;
    for (std::string_view piece : pieces[n]) size += piece.size();
    std::string& out = tree.nodes[n].text;
    out.reserve(size);
    for (std::string_view piece : pieces[n]) out.append(piece);
  }
  return tree;
}

std::vector<const XNode*> FindXNodes(const XNode& node, std::string_view name) {
  std::vector<const XNode*> out;
  Collect(node, name, false, out);
  return out;
}

Mesh* ReadX(std::string_view data, Entity* parent, bool load_textures) {
  if (!TextHeader(data)) return Mesh::CreateCube(nullptr);
  Mesh* mesh = Mesh::CreateMesh(parent);
  XTree tree = ParseXBlocks(SkipToFirstBlock(data.substr(std::min<size_t>(16, data.size()))));
  NamedBrushes named;
  for (const XNode* m : FindXNodes(tree.root(), "material"))
    named.Add(m->instance_name, MakeBrush(*m, load_textures));
  for (const XNode* block : FindXNodes(tree.root(), "mesh")) {
    XMatrix placement;
    if (MeshPlacement(*block, placement)) BuildMeshBlock(*mesh, *block, placement, named, load_textures);
  }
  return mesh;
}

Mesh* LoadX(const std::string& file, Entity* parent) {
  File::WholeFile bytes;
  if (!File::ReadWholeResourceFile(file, bytes)) return nullptr;
  File::ListingScope listings;  // the maps named inside are looked for in the same folders
  return ReadX(std::string_view(reinterpret_cast<const char*>(bytes.data.get()), bytes.size), parent);
}
