// Feeds bytes to the 3DS reader (maps not loaded) and walks what it built, with the
// structure-aware mutator of three_ds_mutator.h.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/three_ds_reader.h"
#include "three_ds_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Mesh* mesh = Read3DS(std::span(reinterpret_cast<const std::byte*>(data), size), nullptr, false);
  if (mesh) {
    float sum = 0;
    for (Surface* s : mesh->surf_list)
      for (int t = 0; t < s->CountTriangles(); ++t)
        if (s->TriangleValid(t)) sum += s->VertexX(s->TriangleVertex(t, 0));
    volatile float sink = sum;
    (void)sink;
    mesh->FreeEntity();
  }
  return 0;
}
