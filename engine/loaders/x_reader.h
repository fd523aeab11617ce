// The X model reader: a DirectX .x file in its text form (version 0302) becomes one static mesh.
// The text is cut into a tree of blocks (XNode); every Mesh block becomes a surface, moved by the
// FrameTransformMatrix of each frame around it (innermost first; frames named World are passed
// over, and a mesh whose every frame is named World is left out), with its own normals (turned
// with the matrix; each face corner takes the normal its face names, and a vertex whose corners
// name different normals is split into one vertex per normal), first texture coordinates and one
// further surface per material of its material list. No hierarchy, no animation. A file whose header is not that of a text .x file
// of version 0302 gives a unit cube with no parent.
//
// Numbers are read in the C locale whatever the process's locale is. Files are hostile input:
// counts, indices and matrices are checked against what the text holds, blocks nested deeper
// than kMaxXBlockDepth stay text, and a surface that would pass 65,535 vertices continues in a
// new surface with the same brush.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

class Entity;
class Mesh;

// Blocks nested deeper than this are kept as text of the block that holds them.
inline constexpr int kMaxXBlockDepth = 256;

// One block of a .x text: `Header words { own data, nested blocks }`.
struct XNode {
  std::string name;           // the first header word, lower-cased ("frame", "mesh" ...)
  std::string instance_name;  // the second header word as written; empty when there is none
  std::string text;           // the block's own data, its nested blocks and their headers left out
  std::vector<XNode*> children;
  XNode* parent = nullptr;
};

// A block tree: the root (no name) holds the text's top-level blocks. The nodes live as long as
// the tree.
struct XTree {
  std::deque<XNode> nodes;
  XNode& root() { return nodes.front(); }
};

// Cuts a .x text (what follows the header) into its block tree in one pass. Braces inside double
// quotes are text; a "}" with no open block is dropped; blocks still open at the end close there.
XTree ParseXBlocks(std::string_view text);

// The nodes named name (lower case) at and below node, in file order; the search goes below a
// node named "mesh" only when looking for meshes.
std::vector<const XNode*> FindXNodes(const XNode& node, std::string_view name);

// Opens file with File::ReadResourceFile (textures named inside are looked for beside it) and
// reads it as ReadX does. None when it does not open, after File's line. The caller owns the
// mesh (or cube).
Mesh* LoadX(const std::string& file, Entity* parent);

// Reads a whole .x file held in memory into a new mesh under parent (listed under the root with
// none). Textures are loaded only when load_textures is set. Not reentrant.
Mesh* ReadX(std::string_view data, Entity* parent, bool load_textures = true);
