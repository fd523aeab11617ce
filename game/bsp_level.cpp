// The level reader of TBSP: reads the level file, loads its textures, normal maps and lightmaps,
// and builds one mesh per level model with one surface per (colour texture, lightmap) pair and a
// level shader per pair. The parsing itself is ParseBspFile, which checks the file's bytes; the
// faces are checked against their tables here (FaceInRange) and skipped when they name anything
// outside them.
#include <algorithm>

#include "framework/runtime.h"
#include "framework/stream.h"
#include "framework/text.h"
#include "game/bsp.h"
#include "game/game_state.h"

namespace {

bool Contains(const std::string& text, const char* part) { return FindSubstring(text, part) != 0; }

// A 16-bit triangle corner reaches 65,535 vertices: a surface that would pass it is followed by
// another surface of the same pair.
constexpr int kMaxSurfaceVertices = 65535;

const char* const kLevelShaderName = "map";

}  // namespace

struct TBSP::ModelBuild {
  api::MeshP mesh;
  std::vector<ModelSurface> surfaces;                 // in creation order
  std::map<std::pair<int, int>, size_t> open_surface;  // the pair's surface that still has room
  float offset[3];                                    // moves the model's centre to its origin
};

api::PivotP TBSP::LoadBSP(const std::string& name) {
  const int start = Clock();
  BSP_CalcTime = start;
  const std::string path = "maps/" + name + "/" + name + ".bsp";
  PrintLine("Parsing " + path);
  TStreamPtr stream = OpenFileForReading(path);
  if (!stream) ThrowRuntimeError("Couldn't find BSP file!");
  std::vector<uint8_t> bytes(static_cast<size_t>(GetFileSize(stream)));
  if (!bytes.empty()) stream->Read(bytes.data(), bytes.size());
  CloseStream(stream);

  file_ = ParseBspFile(bytes);
  BSP_Header = file_.header;
  BSP_Version = file_.version;
  if (file_.problem == BspFile::Problem::kWrongVersion) {
    ThrowRuntimeError("BSP has wrong version number (should be 46, but is " + std::to_string(BSP_Version) + ")");
  }
  if (file_.problem != BspFile::Problem::kNone) ThrowRuntimeError("This is not a valid Q3BSP file!");

  PrintLine("");
  PrintLine("Header is " + BSP_Header + ", Version " + std::to_string(BSP_Version) + ", parsing Lumps...");
  for (int i = 0; i < BSP_MAX_LUMPS; ++i) {
    PrintLine("Found Lump #" + std::to_string(i) + " at " + std::to_string(file_.lumps[i].offset) + " [" +
              std::to_string(file_.lumps[i].length) + " Bytes]");
  }
  PrintLine("");
  PrintLine("Parsing BSP Entities...");
  ParseEntityLump(file_.entities);
  ReadTextureRecords();
  ReadModelRecords();
  ReadVertexRecords();
  ReadFaceRecords();
  ParseTime = Clock() - BSP_CalcTime;

  PrintLine("");
  PrintLine("Loading BSP Lightmaps...");
  BSP_CalcTime = Clock();
  LoadLightmaps(name);
  PrintLine("");
  PrintLine("Assembling BSP Models...");
  api::PivotP root = AssembleMap();
  AssembleTime = Clock() - BSP_CalcTime;
  TotalBuildTime = Clock() - start;
  PrintLine("");
  return root;
}

api::TextureP TBSP::LoadMapTexture(const std::string& name, int flags) {
  return api::LoadTexture(name + (Contains(name, "/alpha/") ? ".tga" : ".jpg"), flags);
}

int TBSP::LoadTextures() {
  texture_names_.clear();
  for (const auto& t : file_.textures) texture_names_.push_back(BspTextureName(t));
  return 0;
}

// Records --------------------------------------------------------------------------------------

void TBSP::ReadTextureRecords() {
  PrintLine("");
  PrintLine("Parsing BSP Textures...");
  LoadTextures();
  for (const std::string& name : texture_names_) {
    if (Contains(name, "caulk")) PrintLine("Skipping Caulk");
    if (Contains(name, "sky")) PrintLine("Skipping Sky");
    if (Contains(name, "caulk") || Contains(name, "sky") || Contains(name, "noshader")) continue;
    auto texture = TBSPTexture::Create();
    texture->id = DefaultColorMap;
    texture->nm = DefaultNormalMap;
    texture->Name = name;
    const int flags = Contains(name, "alpha") ? 10 : 9;
    // A level texture without its own file keeps the default, so its shader keeps every slot.
    if (auto color = LoadMapTexture(name, flags)) texture->id = color;
    if (auto normal = LoadMapTexture(name + "_NRM", flags)) texture->nm = normal;
    ++BSP_TextureCount;
    PrintLine("Found " + name);
  }
  PrintLine("Found " + std::to_string(BSP_TextureCount) + " Textures.");
}

void TBSP::ReadModelRecords() {
  PrintLine("");
  PrintLine("Parsing BSP Models...");
  model_bounds_.clear();
  for (const auto& m : file_.models) {
    // The file is z-up: its second coordinate is the engine's z, its third the y.
    Bounds b{};
    const float mins[3] = {m.mins[0], m.mins[2], m.mins[1]}, maxs[3] = {m.maxs[0], m.maxs[2], m.maxs[1]};
    for (int a = 0; a < 3; ++a) {
      b.min[a] = mins[a];
      b.size[a] = maxs[a] - mins[a];
    }
    b.first_face = m.first_face;
    b.last_face = static_cast<int>(std::clamp<int64_t>(int64_t{m.first_face} + m.face_count - 1, INT32_MIN, INT32_MAX));
    model_bounds_.push_back(b);
    ++BSP_ModelCount;
  }
  PrintLine("Found " + std::to_string(BSP_ModelCount) + " Models.");
}

void TBSP::ReadVertexRecords() {
  PrintLine("");
  PrintLine("Parsing BSP Vertices...");
  if (file_.vertices.size() > static_cast<size_t>(BSP_MAX_VERTS)) {
    BSP_VertexCount = BSP_MAX_VERTS + 1;
    ThrowRuntimeError("Maximum Vertices reached! Stopping Program!");
  }
  BSP_VertexCount = static_cast<int>(file_.vertices.size());
  PrintLine("Found " + std::to_string(BSP_VertexCount) + " Vertices.");
}

void TBSP::ReadFaceRecords() {
  PrintLine("");
  PrintLine("Parsing BSP Faces...");
  BSP_FaceCount = static_cast<int>(file_.faces.size());
  PrintLine("Found " + std::to_string(BSP_FaceCount) + " Faces.");
  // Checked before anything is built: the models may visit no more faces than a level holds, and
  // since every triangle gets vertices of its own, those faces may name no more mesh-vertex
  // entries than a level holds vertices.
  if (BspBuildFaces(file_, BSP_MAX_FACES) > BSP_MAX_FACES) ThrowRuntimeError("Maximum Faces reached! Stopping Program!");
  if (BspBuildVertices(file_, BSP_MAX_VERTS) > BSP_MAX_VERTS) ThrowRuntimeError("Maximum Vertices reached! Stopping Program!");
}

// Lightmaps ------------------------------------------------------------------------------------

int TBSP::LoadLightmaps(const std::string& name) {
  lightmaps_.assign(BSP_MAX_LMAPS, nullptr);
  for (int i = 0; i < BSP_MAX_LMAPS; ++i) {
    const std::string base = "maps/" + name + "/lm_" + BSP_ZERO(std::to_string(i), 4);
    // Probed for reading only: a data tree without write access still has its lightmaps.
    TStreamPtr probe = OpenStream(base + ".jpg", true, false);
    if (!probe) break;
    CloseStream(probe);
    PrintLine("Found " + base);
    lightmaps_[static_cast<size_t>(i)] = LoadMapTexture(base, 1);
  }
  return 0;
}

api::TextureP TBSP::Lightmap(int index) {
  if (index >= 0 && static_cast<size_t>(index) < lightmaps_.size() && lightmaps_[static_cast<size_t>(index)]) {
    return lightmaps_[static_cast<size_t>(index)];
  }
  if (!StandInLightmap) {
    StandInLightmap = api::CreateTexture(1, 1, 1, 1);
    unsigned char white[4] = {255, 255, 255, 255};
    api::BufferToTex(StandInLightmap, white, 0);
  }
  return StandInLightmap;
}

// Meshes ---------------------------------------------------------------------------------------

api::PivotP TBSP::AssembleMap() {
  api::PivotP root = api::CreatePivot();
  vertex_source_ = ReadWholeFile(std::string("scripts/") + kLevelShaderName + ".vert.glsl");
  fragment_source_ = ReadWholeFile(std::string("scripts/") + kLevelShaderName + ".frag.glsl");
  ModelMesh.assign(static_cast<size_t>(BSP_ModelCount), nullptr);
  ModelAlpha.assign(static_cast<size_t>(BSP_ModelCount), 0);
  for (int m = 0; m < BSP_ModelCount; ++m) {
    const int alpha = Q3BSP_AssembleModel(m);
    const api::MeshP& mesh = ModelMesh[static_cast<size_t>(m)];
    const Bounds& b = model_bounds_[static_cast<size_t>(m)];
    api::EntityParent(mesh, root, 1);
    api::PositionEntity(mesh, b.min[0] + b.size[0] / 2, b.min[1] + b.size[1] / 2, b.min[2] + b.size[2] / 2, 0);
    api::EntityPickMode(mesh, 2, 1);
    api::EntityType(mesh, 2, 0);
    api::EntityShininess(mesh, 0.33f);
    if (alpha == 1 && m > 0) {  // the world model is never translucent
      api::EntityFX(mesh, 32);
      api::EntityAlpha(mesh, 0.9999f);
      api::EntityShininess(mesh, 0.5f);
      ++BSP_ModelAlphaCount;
    }
  }
  PrintLine("BSP Level Shader statistics");
  PrintLine(std::to_string(ShadersCreated) + " unique Shaders created");
  PrintLine(std::to_string(ShadersReused) + " Shaders recycled");
  return root;
}

int TBSP::Q3BSP_AssembleModel(int model) {
  ModelBuild build;
  build.mesh = api::CreateMesh();
  ModelMesh[static_cast<size_t>(model)] = build.mesh;
  const Bounds& b = model_bounds_[static_cast<size_t>(model)];
  for (int a = 0; a < 3; ++a) build.offset[a] = -(b.min[a] + b.size[a] / 2);
  int alpha = 0;
  // Faces outside the faces lump are left out, as are faces that name anything outside theirs.
  const int first = std::max(b.first_face, 0);
  const int last = std::min<int64_t>(b.last_face, static_cast<int64_t>(file_.faces.size()) - 1);
  for (int f = first; f <= last; ++f) {
    const bsp::DiskFace& face = file_.faces[static_cast<size_t>(f)];
    if (!FaceInRange(file_, face)) continue;
    const std::string& name = texture_names_[static_cast<size_t>(face.texture)];
    if (Contains(name, "alpha")) alpha = 1;
    if (Contains(name, "sky")) continue;
    const int lightmap_index = BspFaceLightmap(face);
    const api::TextureP lightmap = Lightmap(lightmap_index);
    SurfaceWithRoom(build, face.texture, lightmap_index);  // a face without triangles still opens its pair's surface
    AddFace(build, face, lightmap_index);
    api::TextureCoords(lightmap, 1);
    if (auto entry = FaceShader(name, lightmap, alpha)) current_cache_ = entry;
    // Every surface of the pair this face wrote to shows its lightmap and the current shader.
    for (ModelSurface& s : build.surfaces) {
      if (s.texture != face.texture || s.lightmap != lightmap_index) continue;
      api::BrushTexture(s.brush, lightmap, 0, 0);
      api::PaintSurface(s.surface, s.brush);
      api::ShadeSurface(s.surface, current_cache_ ? current_cache_->shader : nullptr);
    }
  }
  // Surfaces keep copies of what they were painted with: the working brushes go.
  for (ModelSurface& s : build.surfaces) api::FreeBrush(s.brush);
  return alpha;
}

TBSP::ModelSurface& TBSP::SurfaceWithRoom(ModelBuild& build, int texture, int lightmap) {
  const auto key = std::make_pair(texture, lightmap);
  auto open = build.open_surface.find(key);
  if (open != build.open_surface.end() && build.surfaces[open->second].vertices + 3 <= kMaxSurfaceVertices) {
    return build.surfaces[open->second];
  }
  ModelSurface s{texture, lightmap, nullptr, api::CreateBrush(255, 255, 255)};
  s.surface = api::CreateSurface(build.mesh, s.brush);
  build.surfaces.push_back(s);
  build.open_surface[key] = build.surfaces.size() - 1;
  return build.surfaces.back();
}

void TBSP::AddFace(ModelBuild& build, const bsp::DiskFace& face, int lightmap) {
  // Whole triangles of the face's own mesh-vertex run; each gets three vertices of its own.
  const int first = face.first_mesh_vertex, end = first + face.mesh_vertex_count;
  for (int k = first; k + 2 < end; k += 3) {
    ModelSurface& s = SurfaceWithRoom(build, face.texture, lightmap);
    int corner[3];
    for (int c = 0; c < 3; ++c) {
      const auto& v = file_.vertices[static_cast<size_t>(face.first_vertex + file_.mesh_vertices[static_cast<size_t>(k + c)])];
      corner[c] = api::AddVertex(s.surface, v.position[0] + build.offset[0], v.position[2] + build.offset[1],
                                 v.position[1] + build.offset[2], v.texture[0], v.texture[1], 0);
      api::VertexColor(s.surface, corner[c], 255, 255, 255, 1);
      api::VertexNormal(s.surface, corner[c], v.normal[0], v.normal[2], v.normal[1]);
      api::VertexTexCoords(s.surface, corner[c], v.texture[0], v.texture[1], 0, 0);
      api::VertexTexCoords(s.surface, corner[c], v.lightmap[0], v.lightmap[1], 0, 1);
    }
    api::AddTriangle(s.surface, corner[0], corner[1], corner[2]);
    s.vertices += 3;
  }
}

std::shared_ptr<TBSPshadercache> TBSP::FaceShader(const std::string& name, const api::TextureP& lightmap, int alpha) {
  std::shared_ptr<TBSPshadercache> current;
  for (const auto& texture : TBSPTexture::list) {
    if (texture->Name != name) continue;
    const auto key = std::make_pair(texture->id.get(), lightmap.get());
    if (auto cached = shader_cache_.find(key); cached != shader_cache_.end()) {
      current = cached->second;
      ++ShadersReused;
      continue;
    }
    current = TBSPshadercache::Create();
    current->shader = api::CreateShader("", vertex_source_, fragment_source_);
    const api::ShaderP& shader = current->shader;
    api::SetFloat4(shader, "tangent", 1, 1, 1, 1);
    api::SetFloat3(shader, "emission", 0.05f, 0.05f, 0.05f);
    api::SetFloat(shader, "attspec", 0.001f);
    api::SetFloat3(shader, "fogColor", FogColor[0], FogColor[1], FogColor[2]);
    if (alpha == 1) api::SetFloat(shader, "attspec", 0.005f);
    api::ShaderTexture(shader, texture->id, "diffuseMap", 0);
    api::ShaderTexture(shader, texture->nm, "normalMap", 1);
    api::ShaderTexture(shader, lightmap, "lightMap", 2);
    ++ShadersCreated;
    shader_cache_[key] = current;
  }
  return current;
}
