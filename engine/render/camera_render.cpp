// The per-camera pass: set the camera and the lights up, walk the scene from the root pivot
// deciding for each entity whether and how it is drawn (culling, billboards, sprite batches),
// order what is drawn in the render list, and draw it. A mesh freed after its pass leaves the list.
#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particle_batch.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/global.h"
#include "engine/scene/maths.h"
#include "engine/scene/pivot.h"
#include "engine/scene/references.h"

namespace {

// Effect bits of a sprite batch's mesh: full-bright, vertex colours, vertex alpha.
constexpr int kBatchFx = kBrushFxFullBright | kBrushFxVertexColours | kBrushFxAlphaVertex;

// A batch surface holds at most kSurfaceMaxVertices; a full batch is followed by another of the
// same key.
SpriteBatch* FindOrMakeBatch(Texture* tex, int blend, int order) {
  for (SpriteBatch* b : sprite_batch_list)
    if (b->tex == tex && b->blend == blend && b->order == order && b->surf->no_verts + 4 <= kSurfaceMaxVertices)
      return b;
  auto* batch = new SpriteBatch();
  batch->surf = new Surface();
  batch->surf->vbo_enabled = 0;
  batch->surf->ShaderMat = Global::ambient_shader;
  batch->tex = tex;
  batch->blend = blend;
  batch->order = order;
  sprite_batch_list.push_back(batch);
  return batch;
}

// The temporary mesh that draws a batch: in no registry, without parent or class name.
Mesh* MakeBatchMesh(const SpriteBatch& batch) {
  Mesh* mesh = new Mesh();
  mesh->surf_list.push_back(batch.surf);
  mesh->no_surfs = 1;
  mesh->reset_bounds = 1;
  mesh->reset_col_tree = 1;
  mesh->brush.no_texs = 1;
  mesh->brush.tex[0] = batch.tex;
  mesh->brush.cache_frame[0] = batch.tex != nullptr ? batch.tex->texture : 0;
  mesh->brush.blend = batch.blend;
  mesh->brush.fx = kBatchFx;
  mesh->order = batch.order;
  return mesh;
}

// Frees every batch of the pass. The batch owns its surface; the temporary mesh only lists it,
// so it is taken off the mesh before the mesh goes and freed exactly once. The render list keeps
// the pass's entries for readers after the pass, so the freed meshes leave it too.
void FreeBatches() {
  for (SpriteBatch* batch : sprite_batch_list) {
    if (batch->mesh != nullptr) {
      std::erase(Camera::render_list, batch->mesh);
      batch->mesh->surf_list.clear();
      batch->mesh->no_surfs = 0;
      delete batch->mesh;
    }
    delete batch->surf;
    delete batch;
  }
  sprite_batch_list.clear();
}

// Installed at start-up: only this file puts meshes into the render list, so the forgetter is in
// place before the list can name one.
struct RenderListHooks {
  RenderListHooks() {
    AddEntityForgetter([](const Entity* entity) { std::erase(Camera::render_list, entity); });
  }
} render_list_hooks;

}  // namespace

void Camera::Render() {
  Update();
  for (Light* light : Light::light_list) light->Update();
  render_list.clear();
  engine::StartEngine();
  Global::root_ent->VisitVisibleTree(
      [](Entity* entity, Camera* camera) { UpdateEntityRender(entity, camera); }, this);

  for (SpriteBatch* batch : sprite_batch_list) {
    Mesh* mesh = MakeBatchMesh(*batch);
    batch->mesh = mesh;
    mesh->alpha_order = mesh->Alpha() ? EntityDistanceSquared(mesh) : 0;
    RenderListAdd(mesh);
  }
  // By index: drawing adds nothing to the list, but the list is a static others can reach.
  for (size_t i = 0; i < render_list.size(); ++i) render_list[i]->Render();
  FreeBatches();
}

void Camera::UpdateEntityRender(Entity* entity, Entity* camera_entity) {
  entity->old_x = entity->EntityX(1);
  entity->old_y = entity->EntityY(1);
  entity->old_z = entity->EntityZ(1);
  entity->old_mat = entity->mat;

  auto* camera = dynamic_cast<Camera*>(camera_entity);
  if (camera == nullptr) return;
  // Terrains rebuild for this camera and draw at once, in walk order; they never enter the list.
  if (entity->IsTerrain()) {
    if (entity->Hidden() || entity->brush.alpha == 0) return;
    entity->DrawTerrain(camera);
    return;
  }
  auto* mesh = dynamic_cast<Mesh*>(entity);
  if (mesh == nullptr) return;
  if (mesh->Hidden() || mesh->brush.alpha == 0 || mesh->no_surfs == 0) return;
  mesh->GetBounds();
  // A sphere that only grazes the view (a value below 1) is culled as well, and so is one whose
  // place or size is not a number. Particle batches are never culled: their points move every
  // frame while their bounds stay as first measured.
  if (dynamic_cast<ParticleBatch*>(mesh) == nullptr && SaturatingCast<int>(camera->EntityInFrustum(mesh)) == 0)
    return;

  if (auto* sprite = dynamic_cast<Sprite*>(mesh)) {
    switch (sprite->render_mode) {
      case 2: {
        camera->UpdateSprite(sprite);
        SpriteBatch* batch = FindOrMakeBatch(sprite->brush.tex[0], sprite->brush.blend, sprite->order);
        camera->AddTransformedSpriteToSurface(sprite, batch->surf);
        return;
      }
      case 3:
        ParticleBatch::AddSprite(*sprite);  // a point of a particle batch, drawn by that batch
        return;
      case 1:
        camera->UpdateSprite(sprite);
        break;
      default:
        break;
    }
  }
  mesh->alpha_order = mesh->Alpha() ? camera->EntityDistanceSquared(mesh) : 0;
  camera->RenderListAdd(mesh);
}

void Camera::RenderListAdd(Mesh* mesh) {
  std::vector<Mesh*>& list = render_list;
  const int o = mesh->order;
  const float a = mesh->alpha_order;
  if (o > 0) {
    auto it = list.begin();
    while (it != list.end() && (*it)->order > o) ++it;
    list.insert(it, mesh);
  } else if (o < 0) {
    size_t i = list.size();
    while (i > 0 && list[i - 1]->order < o) --i;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), mesh);
  } else if (a > 0) {
    // Far to near: after the nearest entry that is opaque or at least as far.
    size_t i = list.size();
    while (i > 0) {
      const Mesh* e = list[i - 1];
      if (e->order >= 0 && (e->alpha_order == 0 || e->alpha_order >= a)) break;
      --i;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), mesh);
  } else {
    auto it = list.begin();
    while (it != list.end() && (*it)->order > 0) ++it;
    list.insert(it, mesh);
  }
}

// ---- Sprites -----------------------------------------------------------------------------------

void Camera::UpdateSprite(Sprite* sprite) {
  float* m = sprite->mat.grid;
  const float x = m[12], y = m[13], z = m[14];
  const int mode = sprite->view_mode;
  if (mode == 1) {
    for (int i = 0; i < 12; ++i) m[i] = mat.grid[i];
    m[15] = mat.grid[15];
  } else if (mode == 3 || mode == 4) {
    const float yaw = EntityYaw(1);
    const float pitch = mode == 3 ? EntityPitch(1) : 0;
    const float cy = cosdeg(yaw), sy = sindeg(yaw), cp = cosdeg(pitch), sp = sindeg(pitch);
    const float axes[12] = {cy, 0, -sy, 0, sp * sy, cp, sp * cy, 0, cp * sy, -sp, cp * cy, 0};
    for (int i = 0; i < 12; ++i) m[i] = axes[i];
    m[15] = 1;
  }
  if (mode == 1 || mode == 3 || mode == 4) {
    m[12] = x;
    m[13] = y;
    m[14] = z;
  }

  sprite->mat_sp = sprite->mat;
  float* s = sprite->mat_sp.grid;
  if (sprite->angle != 0) {
    const float co = cosdeg(sprite->angle), si = sindeg(sprite->angle);
    for (int i = 0; i < 3; ++i) {
      const float xi = s[i], yi = s[4 + i];
      s[i] = co * xi + si * yi;
      s[4 + i] = -si * xi + co * yi;
    }
  }
  if (sprite->scale_x != 1 || sprite->scale_y != 1) {
    for (int i = 0; i < 3; ++i) {
      s[i] *= sprite->scale_x;
      s[4 + i] *= sprite->scale_y;
    }
  }
  if (sprite->handle_x != 0 || sprite->handle_y != 0)
    for (int i = 0; i < 3; ++i) s[12 + i] += -sprite->handle_x * s[i] - sprite->handle_y * s[4 + i];
}

void Camera::AddTransformedSpriteToSurface(Sprite* sprite, Surface* surf) {
  const Surface* quad = sprite->GetSurface(1);
  if (quad == nullptr) return;
  const float* s = sprite->mat_sp.grid;
  // Corner i = T + sx * X + sy * Y, in the quad's vertex order.
  static constexpr float kSigns[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  const Brush& b = sprite->brush;
  const bool vertex_colours = b.fx & 2;
  const bool vertex_alpha = b.fx & 32;
  const int first = surf->no_verts;
  for (int i = 0; i < 4; ++i) {
    float p[3];
    for (int k = 0; k < 3; ++k) p[k] = s[12 + k] + kSigns[i][0] * s[k] + kSigns[i][1] * s[4 + k];
    const int v = surf->AddVertex(p[0], p[1], -p[2], quad->VertexU(i), quad->VertexV(i));
    if (vertex_colours)
      surf->VertexColor(v, quad->VertexRed(i), quad->VertexGreen(i), quad->VertexBlue(i),
                        vertex_alpha ? quad->VertexAlpha(i) : b.alpha);
    else
      surf->VertexColor(v, b.red * 255, b.green * 255, b.blue * 255, b.alpha);
  }
  surf->AddTriangle(first, first + 1, first + 2);
  surf->AddTriangle(first, first + 2, first + 3);
}
