// Stencil shadows: the caster table with its edge links, the volume build for one light, and the
// shadow pass (depth-fail counting, then a darkening quad where the count is off the base).
//
// The darkening quad is drawn in normalised device coordinates with identity matrices, so it
// covers the viewport whatever the camera's range and zoom; blending goes through the world's
// state caches, so GL and the caches agree after the pass. A framebuffer without stencil bits
// gets no shadow pass at all: the count would do nothing and the quad darken everything.
#include "engine/render/shadow_object.h"

#include <GL/glew.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/state_cache.h"
#include "engine/render/viewport_fill.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "engine/scene/references.h"

namespace {

// A 16-bit index reaches 65,535 vertices; a volume piece adds at most four.
constexpr int kMaxVolumeVertices = 65535;

int StencilBits() {
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  return bits;
}

struct Vec3 {
  float x, y, z;
};

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

Vec3 Corner(const ShadowTriangle& t, int k) {
  switch (k) {
    case 0: return {t.x0, t.y0, t.z0};
    case 1: return {t.x1, t.y1, t.z1};
    default: return {t.x2, t.y2, t.z2};
  }
}

bool Same(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Edge k of a triangle runs from corner k to corner (k + 1) mod 3.
bool EdgesMeet(const ShadowTriangle& a, int k, const ShadowTriangle& b, int m) {
  return Same(Corner(a, k), Corner(b, (m + 1) % 3)) && Same(Corner(a, (k + 1) % 3), Corner(b, m));
}

// One pair i < j of the neighbour walk: for each edge m of j still unlinked, the first edge k of
// i that it meets (the shared edge run the other way) and that is unlinked in i takes it.
void LinkPair(std::vector<ShadowTriangle*>& tris, int i, int j) {
  ShadowTriangle& a = *tris[i];
  ShadowTriangle& b = *tris[j];
  for (int m = 0; m < 3; ++m) {
    if (b.nb[m] != -1) continue;
    for (int k = 0; k < 3; ++k) {
      if (!EdgesMeet(a, k, b, m) || a.nb[k] != -1) continue;
      a.nb[k] = j;
      b.nb[m] = i;
      break;
    }
  }
}

// A directed edge by the bits of its end points (-0 taken as 0, so equal floats give equal keys).
struct EdgeKey {
  uint32_t bits[6];
  bool operator==(const EdgeKey& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
};

struct EdgeKeyHash {
  size_t operator()(const EdgeKey& k) const {
    size_t h = 1469598103934665603ull;
    for (uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};

EdgeKey KeyOf(Vec3 from, Vec3 to) {
  const float v[6] = {from.x + 0.0f, from.y + 0.0f, from.z + 0.0f, to.x + 0.0f, to.y + 0.0f, to.z + 0.0f};
  EdgeKey key;
  for (int i = 0; i < 6; ++i) key.bits[i] = std::bit_cast<uint32_t>(v[i]);
  return key;
}

// The caster's edges by directed edge, for the neighbour walk: edge e is edge e % 3 of triangle
// e / 3, and the edges of one key form a run in ascending order. An edge with a NaN corner meets
// nothing and is in no run.
class EdgeRuns {
 public:
  explicit EdgeRuns(const std::vector<ShadowTriangle*>& tris) : tris_(tris) {
    const size_t edges = tris.size() * 3;
    std::unordered_map<EdgeKey, int, EdgeKeyHash> ids;
    std::vector<int> id_of(edges, -1);
    for (size_t e = 0; e < edges; ++e)
      if (Comparable(e))
        id_of[e] = ids.try_emplace(KeyOf(From(e), To(e)), static_cast<int>(ids.size())).first->second;
    // A counting sort of the edges by key keeps each run in ascending order.
    start_.assign(ids.size() + 1, 0);
    for (int id : id_of)
      if (id >= 0) ++start_[static_cast<size_t>(id) + 1];
    for (size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
    cursor_.assign(start_.begin(), start_.end() - 1);
    run_.resize(start_.back());
    for (size_t e = 0; e < edges; ++e)
      if (id_of[e] >= 0) run_[cursor_[static_cast<size_t>(id_of[e])]++] = e;
    std::copy(start_.begin(), start_.end() - 1, cursor_.begin());
    partner_run_.assign(edges, -1);
    for (size_t e = 0; e < edges; ++e) {
      if (id_of[e] < 0) continue;
      auto it = ids.find(KeyOf(To(e), From(e)));
      if (it != ids.end()) partner_run_[e] = it->second;
    }
  }

  // The least triangle above i with an unlinked edge that meets edge k of i (the same corners run
  // the other way); the triangle count for none. Asked with i never decreasing, as the walk does:
  // each run's cursor then only moves forward, past edges of triangles up to i (no later i asks
  // for them) and past linked edges (they never come free again).
  int FirstPartner(int i, int k) {
    const int id = partner_run_[static_cast<size_t>(i) * 3 + k];
    const int none = static_cast<int>(tris_.size());
    if (id < 0) return none;
    const size_t end = start_[static_cast<size_t>(id) + 1];
    size_t& at = cursor_[static_cast<size_t>(id)];
    while (at < end && (run_[at] / 3 <= static_cast<size_t>(i) || tris_[run_[at] / 3]->nb[run_[at] % 3] != -1)) ++at;
    return at < end ? static_cast<int>(run_[at] / 3) : none;
  }

 private:
  Vec3 From(size_t e) const { return Corner(*tris_[e / 3], static_cast<int>(e % 3)); }
  Vec3 To(size_t e) const { return Corner(*tris_[e / 3], static_cast<int>(e + 1) % 3); }
  bool Comparable(size_t e) const { return Same(From(e), From(e)) && Same(To(e), To(e)); }

  const std::vector<ShadowTriangle*>& tris_;
  std::vector<size_t> start_;   // run of key k: run_[start_[k] .. start_[k + 1])
  std::vector<size_t> cursor_;  // per key: the first entry not yet passed over
  std::vector<size_t> run_;
  std::vector<int> partner_run_;  // per edge: the key of its reverse, -1 when no edge has it
};

}  // namespace

// Rebuilds the volume mesh's surfaces, opening the next surface (made when missing) before a
// piece would pass the 16-bit vertex limit. The surfaces end as clearing them and adding every
// vertex and triangle would leave them; as every volume vertex has the same normal, colour and
// texture coordinates, those arrays are only sized at the end, so a rebuild writes positions and
// corners alone.
class ShadowObject::VolumeWriter {
 public:
  explicit VolumeWriter(Mesh* mesh) : mesh_(mesh), surf_(mesh->GetSurface(1)) {
    for (Surface* s : mesh_->surf_list) {
      s->no_verts = s->no_tris = 0;
      s->vert_coords.clear();
      s->tris.clear();
    }
    if (surf_ == nullptr) surf_ = mesh_->CreateSurface();
  }
  ~VolumeWriter() {
    for (Surface* s : mesh_->surf_list) {
      const size_t n = static_cast<size_t>(s->no_verts);
      s->vert_norm.resize(3 * n, 0.0f);
      s->vert_col.resize(4 * n, 1.0f);
      s->vert_tex_coords0.resize(2 * n, 0.0f);
      s->vert_tex_coords1.resize(2 * n, 0.0f);
      s->vert_array_size = s->tri_array_size = 1;
      s->reset_vbo = -1;
    }
  }
  void Reserve(int vertices) {
    if (surf_->no_verts + vertices <= kMaxVolumeVertices) return;
    ++index_;
    surf_ = mesh_->GetSurface(index_);
    if (surf_ == nullptr) surf_ = mesh_->CreateSurface();
  }
  // A vertex given in the command frame, stored with z negated.
  uint16_t Vertex(Vec3 p) {
    surf_->vert_coords.insert(surf_->vert_coords.end(), {p.x, p.y, -p.z});
    return static_cast<uint16_t>(surf_->no_verts++);
  }
  // Corners stored in the reverse of the order given.
  void Triangle(uint16_t a, uint16_t b, uint16_t c) {
    surf_->tris.insert(surf_->tris.end(), {c, b, a});
    ++surf_->no_tris;
  }

 private:
  Mesh* mesh_;
  Surface* surf_;
  int index_ = 1;
};

// ---- Creation and freeing -----------------------------------------------------------------------

ShadowObject* ShadowObject::CreateShadow(Mesh* mesh, int static_shadow) {
  if (mesh == nullptr) return nullptr;
  AddEntityForgetter(&ShadowObject::ShadowsForgetEntity);
  ShadowObject* shadow = new ShadowObject();
  shadow->ShadowMesh = Mesh::CreateMesh();
  // Out of the scene walk; the volume is drawn by the shadow pass only.
  Global::root_ent->UnlistChild(shadow->ShadowMesh);
  shadow->ShadowMesh->EntityBlend(0);
  shadow->ShadowMesh->EntityAlpha(0.2f);
  shadow->ShadowMesh->EntityColor(255, 0, 0);
  shadow->ShadowMesh->EntityFX(17);
  shadow->ShadowVolume = shadow->ShadowMesh->CreateSurface();
  shadow->Parent = mesh;
  shadow->Static = static_cast<uint8_t>(static_shadow);
  shadow_list.push_back(shadow);
  all_shadows_.push_back(shadow);
  shadow->Init();
  return shadow;
}

ShadowObject::~ShadowObject() {
  for (ShadowTriangle* t : tris) delete t;
}

void ShadowObject::FreeShadow() {
  std::erase(shadow_list, this);
  std::erase(all_shadows_, this);
  if (Mesh* mesh = ShadowMesh) {
    ShadowMesh = nullptr;
    ShadowVolume = nullptr;
    mesh->FreeEntity();
  }
  if (shadow_list.empty()) Global::shadows_enabled = 0;
  delete this;
}

void ShadowObject::RemoveShadowfromMesh(Mesh* mesh) {
  auto it = std::find_if(shadow_list.begin(), shadow_list.end(),
                         [mesh](const ShadowObject* shadow) { return shadow->Parent == mesh; });
  if (it != shadow_list.end() && mesh != nullptr) shadow_list.erase(it);
}

void ShadowObject::ShadowsForgetEntity(const Entity* entity) {
  for (ShadowObject* shadow : all_shadows_) {
    if (shadow->Parent == entity) {
      shadow->Parent = nullptr;
      shadow->Render = 0;
    }
    if (shadow->ShadowMesh == entity) {
      shadow->ShadowMesh = nullptr;
      shadow->ShadowVolume = nullptr;
      shadow->Render = 0;
    }
  }
}

void ShadowObject::ShadowColor(float red, float green, float blue, float alpha) {
  shadow_red = red / 255.0f;
  shadow_green = green / 255.0f;
  shadow_blue = blue / 255.0f;
  shadow_alpha = alpha / 255.0f;
}

void ShadowObject::ShadowInit() {
  stencil_clear = (StencilBits() - 1) ^ 2;
  glClearStencil(stencil_clear);
}

// ---- The caster table ---------------------------------------------------------------------------

void ShadowObject::Init() {
  for (ShadowTriangle* t : tris) delete t;
  tris.clear();
  cnt_tris = -1;
  if (Parent != nullptr) {
    for (int s = 1; s <= Parent->CountSurfaces(); ++s) {
      const Surface* surf = Parent->GetSurface(s);
      if (surf == nullptr) continue;
      for (int t = 0; t < surf->CountTriangles(); ++t) {
        auto* record = new ShadowTriangle();
        record->tri_no = t;
        float* corners[3][3] = {{&record->x0, &record->y0, &record->z0},
                                {&record->x1, &record->y1, &record->z1},
                                {&record->x2, &record->y2, &record->z2}};
        for (int c = 0; c < 3; ++c) {
          const int v = surf->TriangleVertex(t, c);
          *corners[c][0] = surf->VertexX(v);
          *corners[c][1] = surf->VertexY(v);
          *corners[c][2] = surf->VertexZ(v);
        }
        tris.push_back(record);
        ++cnt_tris;
      }
    }
  }
  LinkNeighbours();
  InitShadow();
}

// The links are those of walking every pair i < j in order (LinkPair). For a given i, a pair
// (i, j) links anything only when j has an unlinked edge that meets an unlinked edge of i, and
// unlinked edges only ever become fewer; so the walk over j may jump straight to the least such
// j (EdgeRuns), and it ends once i is fully linked: at most three jumps, each linking at least
// one edge. So time and memory grow with the triangles even where many edges coincide.
void ShadowObject::LinkNeighbours() {
  EdgeRuns runs(tris);
  const int count = static_cast<int>(tris.size());
  for (int i = 0; i < count; ++i) {
    for (;;) {
      int next = count;
      for (int k = 0; k < 3; ++k)
        if (tris[i]->nb[k] == -1) next = std::min(next, runs.FirstPartner(i, k));
      if (next == count) break;
      const auto before = std::ranges::count(tris[i]->nb, -1);
      LinkPair(tris, i, next);
      // Equal keys are equal corners, so the pair links at least one edge; were it ever not so,
      // stopping here keeps the walk finite.
      if (std::ranges::count(tris[i]->nb, -1) == before) break;
    }
  }
}

void ShadowObject::InitShadow() {
  if (Global::shadows_enabled == 0) {
    Global::shadows_enabled = 1;
    ShadowInit();
  }
  for (ShadowTriangle* t : tris)
    for (int k = 0; k < 3; ++k)
      if (t->nb[k] >= 0 && t->nb[k] < static_cast<int>(tris.size())) t->nb_tri[k] = tris[t->nb[k]];
}

void ShadowObject::UpdateAnim() {
  if (Parent == nullptr) return;
  size_t next = 0;
  for (int s = 1; s <= Parent->CountSurfaces(); ++s) {
    const Surface* surf = Parent->GetSurface(s);
    if (surf == nullptr) continue;
    const size_t run = static_cast<size_t>(surf->CountTriangles());
    const size_t anim_index = static_cast<size_t>(s - 1);
    const Surface* anim = anim_index < Parent->anim_surf_list.size() ? Parent->anim_surf_list[anim_index] : nullptr;
    for (size_t r = next; r < next + run && r < tris.size() && anim != nullptr; ++r) {
      ShadowTriangle& t = *tris[r];
      float* corners[3][3] = {{&t.x0, &t.y0, &t.z0}, {&t.x1, &t.y1, &t.z1}, {&t.x2, &t.y2, &t.z2}};
      for (int c = 0; c < 3; ++c) {
        const int v = surf->TriangleVertex(t.tri_no, c);
        *corners[c][0] = anim->VertexX(v);
        *corners[c][1] = anim->VertexY(v);
        *corners[c][2] = anim->VertexZ(v);
      }
    }
    next += run;
  }
}

// ---- The volume ---------------------------------------------------------------------------------

void ShadowObject::UpdateCaster() {
  if (Static != 0 && VCreated != 0) return;
  if (Parent == nullptr || ShadowMesh == nullptr) return;
  VCreated = 1;
  VolumeWriter out(ShadowMesh);
  ShadowVolume = ShadowMesh->GetSurface(1);
  if (Parent->anim != 0) UpdateAnim();

  const float* m = Parent->mat.grid;
  const float w = m[3] + m[7] + m[11] + m[15];
  const float inv_w = w != 0 ? 1 / w : 1;
  const Vec3 light{light_x, light_y, light_z};
  for (ShadowTriangle* t : tris) {
    float* in[3][3] = {{&t->x0, &t->y0, &t->z0}, {&t->x1, &t->y1, &t->z1}, {&t->x2, &t->y2, &t->z2}};
    float* out[3][3] = {{&t->wx0, &t->wy0, &t->wz0}, {&t->wx1, &t->wy1, &t->wz1}, {&t->wx2, &t->wy2, &t->wz2}};
    for (int c = 0; c < 3; ++c) {
      const float x = *in[c][0], y = *in[c][1], z = -*in[c][2];
      *out[c][0] = (m[0] * x + m[4] * y + m[8] * z + m[12]) * inv_w;
      *out[c][1] = (m[1] * x + m[5] * y + m[9] * z + m[13]) * inv_w;
      *out[c][2] = -(m[2] * x + m[6] * y + m[10] * z + m[14]) * inv_w;
    }
    const Vec3 w0{t->wx0, t->wy0, t->wz0}, w1{t->wx1, t->wy1, t->wz1}, w2{t->wx2, t->wy2, t->wz2};
    t->side = Dot(Cross(Sub(w2, w1), Sub(w1, w0)), Sub(w0, light)) > 0 ? 1 : 0;
  }
  for (const ShadowTriangle* t : tris)
    if (t->side == 0) AddVolumePieces(*t, out);
}

void ShadowObject::AddVolumePieces(const ShadowTriangle& t, VolumeWriter& out) {
  const Vec3 light{light_x, light_y, light_z};
  const float f = volume_length;
  const Vec3 w[3] = {{t.wx0, t.wy0, t.wz0}, {t.wx1, t.wy1, t.wz1}, {t.wx2, t.wy2, t.wz2}};
  Vec3 e[3];
  for (int c = 0; c < 3; ++c)
    e[c] = {w[c].x + f * (w[c].x - light.x), w[c].y + f * (w[c].y - light.y), w[c].z + f * (w[c].z - light.z)};
  auto outline = [&](int k) { return t.nb[k] == -1 || (t.nb_tri[k] != nullptr && t.nb_tri[k]->side == 1); };
  // Each outline edge p-q becomes the quad (p, e(p), e(q)) + (p, e(q), q).
  auto side = [&](int p, int q) {
    out.Reserve(4);
    const uint16_t vp = out.Vertex(w[p]), vq = out.Vertex(w[q]);
    const uint16_t ep = out.Vertex(e[p]), eq = out.Vertex(e[q]);
    out.Triangle(vp, ep, eq);
    out.Triangle(vp, eq, vq);
  };
  if (outline(0)) side(0, 1);
  if (outline(1)) side(1, 2);
  if (outline(2)) side(2, 0);
  if (front_caps != 0) {
    out.Reserve(3);
    const uint16_t a = out.Vertex(w[0]), b = out.Vertex(w[1]), c = out.Vertex(w[2]);
    out.Triangle(a, b, c);
  }
  if (light_push == 0) {
    out.Reserve(3);
    const uint16_t a = out.Vertex(e[0]), b = out.Vertex(e[1]), c = out.Vertex(e[2]);
    out.Triangle(a, c, b);
  }
}

// ---- The shadow pass ----------------------------------------------------------------------------

void ShadowObject::Update(Camera* camera) {
  if (camera == nullptr || StencilBits() <= 0) return;
  const uint8_t cls_color = camera->cls_color, cls_zbuffer = camera->cls_zbuffer;
  const float push = static_cast<float>(light_push + 1);
  for (Light* light : Light::light_list) {
    if (light->hide == 1 || light->cast_shadow == 0) continue;
    light_x = light->EntityX(1) * push;
    light_y = light->EntityY(1) * push;
    light_z = light->EntityZ(1) * push;
    camera->CameraClsMode(0, 0);
    camera->Update();
    for (ShadowObject* shadow : shadow_list) {
      shadow->Render = 0;
      Mesh* caster = shadow->Parent;
      if (caster == nullptr || shadow->ShadowMesh == nullptr || caster->hide != 0) continue;
      const float to_light = light->EntityDistance(caster);
      if (!(to_light < 1 / light->Range)) continue;
      volume_length = (camera->range_far - caster->EntityDistance(camera)) /
                      (caster->EntityDistance(light) + std::fabs(caster->cull_radius));
      // Beyond the far range the volume would turn toward the light; at the light it has no
      // direction: either way the caster casts nothing for this light.
      if (!(volume_length > 0) || !std::isfinite(volume_length)) continue;
      shadow->ShadowMesh->reset_bounds = 1;
      shadow->ShadowMesh->GetBounds();
      shadow->UpdateCaster();
      shadow->Render = 1;
    }
    camera->CameraClsMode(0, 0);
    ShadowRenderWorldZFail();
  }
  camera->cls_color = cls_color;
  camera->cls_zbuffer = cls_zbuffer;
}

void ShadowObject::DrawVolumes() {
  for (ShadowObject* shadow : shadow_list)
    if (shadow->Render == 1 && shadow->ShadowMesh != nullptr) shadow->ShadowMesh->UpdateShadow();
}

void ShadowObject::RenderVolume() {
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0, 4);
  DrawVolumes();
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void ShadowObject::ShadowRenderWorldZFail() {
  const GLint s = stencil_clear;
  glEnable(GL_STENCIL_TEST);
  glClearStencil(s);
  glClear(GL_STENCIL_BUFFER_BIT);
  glDepthMask(GL_FALSE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_CULL_FACE);
  glStencilFunc(GL_ALWAYS, s, ~0u);
  // Depth fail: front faces behind the scene count up, back faces behind it count down.
  glStencilOp(GL_KEEP, GL_INCR_WRAP, GL_KEEP);
  glCullFace(GL_BACK);
  RenderVolume();
  glStencilOp(GL_KEEP, GL_DECR_WRAP, GL_KEEP);
  glCullFace(GL_FRONT);
  RenderVolume();

  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_LIGHTING);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glCullFace(GL_BACK);
  glStencilFunc(GL_NOTEQUAL, s, 0xFFFFFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  DrawDarkening();
  glCullFace(GL_BACK);
  glDisable(GL_STENCIL_TEST);
}

void ShadowObject::DrawDarkening() {
  engine::SetFillMaterial(shadow_red, shadow_green, shadow_blue, 1, shadow_alpha);
  engine::CacheBlendEnabled(true);
  engine::CacheBlendMode(1);
  glDisable(GL_DEPTH_TEST);
  glColor4f(0, 0, 0, 1);
  engine::CacheFullbright(true);
  engine::CacheVertexColour(false);
  engine::DrawViewportQuad();
  glEnable(GL_DEPTH_TEST);
}
