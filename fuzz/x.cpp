// Feeds text to the X reader (textures not loaded) and walks what it built. fuzz/x.dict holds the
// template names and punctuation the reader acts on.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/x_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Mesh* mesh = ReadX(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
  float sum = 0;
  for (Surface* s : mesh->surf_list)
    for (int t = 0; t < s->CountTriangles(); ++t)
      if (s->TriangleValid(t)) sum += s->VertexNX(s->TriangleVertex(t, 2));
  volatile float sink = sum;
  (void)sink;
  mesh->FreeEntity();
  return 0;
}
