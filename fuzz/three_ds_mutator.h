// The structure-aware mutator of the 3DS targets (the engine's reader and the binding's). It
// works on the chunk headers: it retypes a chunk as one a reader knows, gives it a length that is
// short, exact, long or past the end, drops, doubles or appends a chunk, or changes a count, and
// then makes the main chunk's length the data's size again so that the mutated file gets past the
// header check. Include it in exactly one source of a fuzz target.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/loaders/three_ds_format.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

using namespace three_ds;

constexpr uint16_t kKnownIds[] = {
    kMain, kEditor, kNamedObject, kTriangleMesh, kVertexList, kFaceList, kFaceMaterialList, kMappingCoords,
    kMaterial, kMaterialName, kAmbientColour, kDiffuseColour, kSpecularColour, kShininess, kTextureMap1,
    kTextureMap2, kMapFileName, kMapVScale, kMapUScale, kMapUOffset, kMapVOffset, kMapRotation, kColourFloats,
    kColourBytes, kColourBytesGamma, kColourFloatsGamma, kPercentInt, kPercentFloat, kVersion, kMasterScale,
    kTransformMatrix, kSmoothingList, kKeyframer, kMeshInfo, kHierarchy, kInstanceName, kPivot, kPositionTrack,
    kRotationTrack, kScaleTrack, kHierarchyPosition};

constexpr uint16_t kContainers[] = {kMain, kEditor, kTriangleMesh, kMaterial, kAmbientColour, kDiffuseColour,
                                    kSpecularColour, kShininess, kTextureMap1, kTextureMap2, kKeyframer, kMeshInfo};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Where the chunk headers are, found the way the reader walks: into containers, over the rest.
std::vector<size_t> ChunkStarts(const uint8_t* data, size_t size) {
  std::vector<size_t> starts;
  size_t pos = 0;
  while (pos + 6 <= size && starts.size() < 4096) {
    starts.push_back(pos);
    const uint16_t id = U16(data + pos);
    const uint32_t length = U32(data + pos + 2);
    if (std::find(std::begin(kContainers), std::end(kContainers), id) != std::end(kContainers) || id == kNamedObject ||
        id == kFaceList) {
      pos += 6;
      if (id == kNamedObject)
        while (pos < size && data[pos++] != 0) {
        }
      if (id == kFaceList && pos + 2 <= size) pos += 2 + size_t(U16(data + pos)) * 8;
    } else if (length >= 6) {
      pos += length;
    } else {
      break;
    }
  }
  return starts;
}

size_t MutateChunks(uint8_t* data, size_t size, size_t max_size, std::mt19937& rng) {
  const std::vector<size_t> starts = ChunkStarts(data, size);
  if (starts.empty()) return size;
  const size_t at = starts[rng() % starts.size()];
  const uint32_t length = U32(data + at + 2);
  const size_t end = std::min<size_t>(size, at + std::max<uint32_t>(length, 6));
  switch (rng() % 6) {
    case 0:  // retype
      Put16(data + at, kKnownIds[rng() % std::size(kKnownIds)]);
      break;
    case 1: {  // new length
      const uint32_t choices[] = {0, 5, 6, length + 1, length - 1, uint32_t(size - at), 0x7FFFFFFF, 0xFFFFFFFF};
      Put32(data + at + 2, choices[rng() % std::size(choices)]);
      break;
    }
    case 2:  // drop the chunk
      if (at > 0) {
        std::memmove(data + at, data + end, size - end);
        size -= end - at;
      }
      break;
    case 3:  // double the chunk
      if (size + (end - at) <= max_size) {
        std::memmove(data + end + (end - at), data + end, size - end);
        std::memcpy(data + end, data + at, end - at);
        size += end - at;
      }
      break;
    case 4:  // a count just after a header: small, large or above 32,767
      if (at + 8 <= size) {
        const uint16_t counts[] = {0, 1, 3, 0x7FFF, 0x8000, 0xFFFF};
        Put16(data + at + 6, counts[rng() % std::size(counts)]);
      }
      break;
    default:  // append a short chunk of a known id
      if (size + 10 <= max_size) {
        Put16(data + size, kKnownIds[rng() % std::size(kKnownIds)]);
        Put32(data + size + 2, 10);
        Put32(data + size + 6, static_cast<uint32_t>(rng()));
        size += 10;
      }
  }
  return size;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  std::mt19937 rng(seed);
  if (size < 6 || rng() % 3 == 0)
    size = LLVMFuzzerMutate(data, size, max_size);
  else
    size = MutateChunks(data, size, max_size, rng);
  if (size >= 6 && rng() % 8 != 0) {
    Put16(data, kMain);
    Put32(data + 2, static_cast<uint32_t>(size));
  }
  return size;
}
