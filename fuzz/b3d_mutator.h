// The structure-aware mutator of the B3D targets (the engine's reader and the binding's).
//
// The readers walk the file by tags and trust only NODE lengths, so random byte changes rarely
// keep a nesting that reaches deep code. This mutator therefore parses the input into its chunk
// tree (BB3D, NODE and MESH hold a fixed prefix and then chunks; the other tags hold bytes),
// mutates the tree (a body's bytes, or whole chunks copied, dropped, swapped or moved into a
// NODE) and writes it back with every length consistent. Inputs that do not parse as chunks get
// plain byte mutation. Include it in exactly one source of a fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/loaders/b3d_format.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

struct Chunk {
  std::string tag;
  std::vector<uint8_t> prefix;  // fixed contents before the children, or the whole body
  std::vector<Chunk> children;
};

bool IsContainer(const std::string& tag) { return tag == "BB3D" || tag == "NODE" || tag == "MESH"; }

// Bytes of a container's fixed prefix: the version, the node record, the brush_id.
size_t PrefixSize(const std::string& tag, const uint8_t* p, size_t n) {
  if (tag != "NODE") return 4;
  const void* nul = std::memchr(p, 0, n);
  return nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) + 1 + b3d::kNodeRecordFixed : n + 1;
}

bool ParseChunks(const uint8_t* p, size_t n, std::vector<Chunk>& out, int depth) {
  while (n > 0) {
    if (n < 8 || depth > 64) return false;
    Chunk c;
    c.tag.assign(reinterpret_cast<const char*>(p), 4);
    int32_t len;
    std::memcpy(&len, p + 4, 4);
    if (len < 0 || static_cast<size_t>(len) > n - 8) return false;
    const uint8_t* body = p + 8;
    const size_t prefix = IsContainer(c.tag) ? PrefixSize(c.tag, body, static_cast<size_t>(len)) : static_cast<size_t>(len);
    if (prefix > static_cast<size_t>(len)) return false;
    c.prefix.assign(body, body + prefix);
    if (!ParseChunks(body + prefix, static_cast<size_t>(len) - prefix, c.children, depth + 1)) return false;
    out.push_back(std::move(c));
    p += 8 + len;
    n -= 8 + static_cast<size_t>(len);
  }
  return true;
}

void Write(const Chunk& c, std::vector<uint8_t>& out) {
  out.insert(out.end(), c.tag.begin(), c.tag.end());
  const size_t at = out.size();
  out.resize(out.size() + 4);
  out.insert(out.end(), c.prefix.begin(), c.prefix.end());
  for (const Chunk& k : c.children) Write(k, out);
  const int32_t len = static_cast<int32_t>(out.size() - at - 4);
  std::memcpy(&out[at], &len, 4);
}

// Every chunk list of the tree, to pick one at random.
void Lists(std::vector<Chunk>& list, std::vector<std::vector<Chunk>*>& out) {
  out.push_back(&list);
  for (Chunk& c : list) Lists(c.children, out);
}

void MutateTree(std::vector<Chunk>& top, std::mt19937& rng, size_t max_size) {
  std::vector<std::vector<Chunk>*> lists;
  Lists(top, lists);
  std::vector<Chunk>& list = *lists[rng() % lists.size()];
  if (list.empty()) return;
  const size_t i = rng() % list.size();
  switch (rng() % 5) {
    case 0: {  // change a body's bytes
      std::vector<uint8_t>& b = list[i].prefix;
      const size_t old = b.size();
      b.resize(old + 64);
      b.resize(LLVMFuzzerMutate(b.data(), old, std::min(old + 64, max_size)));
      break;
    }
    case 1:  // copy a chunk next to itself
      list.insert(list.begin() + static_cast<ptrdiff_t>(i), list[i]);
      break;
    case 2:  // drop a chunk
      list.erase(list.begin() + static_cast<ptrdiff_t>(i));
      break;
    case 3:  // swap two chunks
      std::swap(list[i], list[rng() % list.size()]);
      break;
    default: {  // move a chunk into a NODE of the same list
      const size_t j = rng() % list.size();
      if (i == j || list[j].tag != "NODE") break;
      Chunk moved = list[i];
      list[j].children.push_back(std::move(moved));
      list.erase(list.begin() + static_cast<ptrdiff_t>(i));
      break;
    }
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Chunk> top;
  if (rng() % 4 == 0 || !ParseChunks(data, size, top, 0) || top.empty()) return LLVMFuzzerMutate(data, size, max_size);
  MutateTree(top, rng, max_size);
  std::vector<uint8_t> out;
  for (const Chunk& c : top) Write(c, out);
  if (out.empty() || out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}
