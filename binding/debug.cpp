// TDebug: the entity counts, the key-driven browser, its three overlays and its four pages.
#include "binding/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "binding/brush.h"
#include "binding/camera_light.h"
#include "binding/entity.h"
#include "binding/mesh.h"
#include "binding/module.h"
#include "binding/pick_maths.h"
#include "binding/surface.h"
#include "binding/texture.h"
#include "engine/commands/field_access.h"
#include "engine/commands/glue.h"
#include "engine/scene/maths.h"
#include "framework/input.h"

namespace {

// Vertices a highlight surface takes before the next one opens (16-bit indices, whole triangles).
constexpr int kMaxHighlightVertices = 65535 - 65535 % 3;

// Reports KeyHitCount's press count for key; callers take differences of two counts, so two
// presses of one key in a frame move a choice by two.
int Hits(int key) { return KeyHitCount(key); }

std::string Number(int value) { return std::to_string(value); }

// The world position (command frame) of the centre of a mesh's bounds.
void BoundsCentre(TMesh& mesh, float out[3]) {
  // GetBounds fills min_x to max_z, which the next line reads.
  mesh.GetBounds();
  // The midpoint of each axis in the mesh's own frame: min_x -1 and max_x 3 give 1.
  const float centre[3] = {*mesh.min_x + (*mesh.max_x - *mesh.min_x) / 2, *mesh.min_y + (*mesh.max_y - *mesh.min_y) / 2,
                           *mesh.min_z + (*mesh.max_z - *mesh.min_z) / 2};
  // A null destination means the world frame. The result comes back only through the shared
  // TFormed values, so it must be read before any other TFormPoint call.
  TEntity::TFormPoint(centre[0], centre[1], centre[2], mesh.shared_from_this(), nullptr);
  out[0] = TEntity::TFormedX();
  out[1] = TEntity::TFormedY();
  out[2] = TEntity::TFormedZ();
}

// True only when there is a wrapper and it is still bound to an engine entity.
bool Live(const std::shared_ptr<TEntity>& entity) { return entity && entity->instance; }

// Null for a dead wrapper or one that is not a mesh; a sprite wrapper passes, being a mesh too.
TMesh* MeshOf(const std::shared_ptr<TEntity>& entity) {
  return Live(entity) ? dynamic_cast<TMesh*>(entity.get()) : nullptr;
}

// The entity chosen by number under root: the root for 0, else descendant number `index` in the
// order of GetChildFromAll, wrapped or not; null when there is none.
Entity* ChosenEngineEntity(Entity* root, int index) {
  // The counter starts at 0 on every call, so each lookup counts from the start of the walk.
  if (index == 0) return root;
  int counter = 0;
  return commands::GetChildFromAll(root, index, &counter, nullptr);
}

// A projected coordinate as a text position: truncated, held to +-2^30 so that the text's
// placement in window coordinates cannot overflow (NaN gives the low end).
int TextPosition(float projected) { return ClampedIndex(projected, -(1 << 30), 1 << 30); }

// An overlay mesh is live unless a world clear has freed it.
bool Made(const std::shared_ptr<TMesh>& mesh) { return mesh && mesh->instance; }

}  // namespace

// The watcher sees every line before it is drawn, even when the drawing itself shows nothing.
void TDebug::Text(int x, int y, const std::string& text) {
  if (text_watcher) text_watcher(x, y, text);
  DrawOverlayText(x, y, text);
}

std::string TDebug::ValueText(float value) {
  // Float noise such as 1e-7 prints as "0" rather than "1e-07".
  if (value > -0.0001f && value < 0.0001f) value = 0;
  char text[32];
  // %g keeps six significant digits: 123.456789 prints as "123.457", and 1e7 as "1e+07".
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// ---- Counts ------------------------------------------------------------------------------------------

int TDebug::DebugWorld() {
  // Each entity is tested against every kind on its own, so one entity can count more than once: a
  // sprite adds to Meshes and to Sprites.
  int entities = 0, cameras = 0, lights = 0, pivots = 0, meshes = 0, sprites = 0, bones = 0;
  for (const auto& w : *TEntity::entity_list) {
    ++entities;
    TEntity* e = w.get();
    cameras += dynamic_cast<TCamera*>(e) != nullptr;
    lights += dynamic_cast<TLight*>(e) != nullptr;
    pivots += dynamic_cast<TPivot*>(e) != nullptr;
    meshes += dynamic_cast<TMesh*>(e) != nullptr;  // a sprite is a mesh too
    sprites += dynamic_cast<TSprite*>(e) != nullptr;
    bones += dynamic_cast<TBone*>(e) != nullptr;
  }
  const std::pair<const char*, int> lines[] = {{"Entities: ", entities}, {"Cameras: ", cameras},
                                               {"Lights: ", lights},     {"Pivots: ", pivots},
                                               {"Meshes: ", meshes},     {"Sprites: ", sprites},
                                               {"Bones: ", bones}};
  // Seven lines, 20 apart, from y 120 down to y 240.
  int y = 120;
  for (const auto& [label, count] : lines) {
    Text(0, y, label + Number(count));
    y += 20;
  }
  return 0;
}

// ---- Browser -----------------------------------------------------------------------------------------

std::shared_ptr<TEntity> TDebug::DebugEntity(const std::shared_ptr<TEntity>& root,
                                             const std::shared_ptr<TCamera>& camera) {
  // Without a live root nothing is drawn, the indices stay as they were and no entity is returned.
  if (!Live(root)) return nullptr;
  Entity* root_e = root->instance;
  // The entity chosen last frame (found by the old index) is set to white before the index moves,
  // whatever colour it had; the root (index 0) keeps its colour.
  if (auto last = TEntity::GetObject(ChosenEngineEntity(root_e, debug_entity_index)); last && debug_entity_index != 0)
    last->EntityColor(255, 255, 255);

  // The number of descendants bounds the index: with 4 descendants it stays between 0 and 4
  // however many keys are pressed.
  const int count = TEntity::CountAllChildren(root, 0);
  // Keypad + and - in the same frame cancel: 2 presses of + and 1 of - move the index by 1.
  debug_entity_index += Hits(KEY_NUMADD) - Hits(KEY_NUMSUBTRACT);
  debug_entity_index = std::clamp(debug_entity_index, 0, count);
  Entity* chosen_e = ChosenEngineEntity(root_e, debug_entity_index);
  auto chosen = TEntity::GetObject(chosen_e);

  std::shared_ptr<TSurface> surface;
  const int surface_keys = Hits(KEY_NUMMULTIPLY) - Hits(KEY_NUMDIVIDE);
  if (TMesh* mesh = MeshOf(chosen)) {
    // With 3 surfaces and index 3, two presses of * still give 3; an index of 0 with no key
    // becomes 1 once the entity has surfaces.
    const int surfaces = mesh->CountSurfaces();
    // A mesh without surfaces has none to choose: index 0.
    debug_surface_index = surfaces == 0 ? 0 : std::clamp(debug_surface_index + surface_keys, 1, surfaces);
    if (debug_surface_index > 0) surface = mesh->GetSurface(debug_surface_index);
  } else {
    // A non-mesh entity, or one without a wrapper, has no surface to choose.
    debug_surface_index = 0;
  }
  // Only an odd number of presses flips the switch; two presses in one frame leave it where it
  // was.
  if (Hits(KEY_NUM0) % 2 == 1) debug_overlays = 1 - debug_overlays;

  // A node without a wrapper (a loaded model's) has nothing to show but its number.
  UpdateBoundingSphere(chosen);
  // Called even without a chosen wrapper, so the highlight hides rather than showing the last
  // surface.
  UpdateSurface(chosen, surface);
  // The markers are drawn only when there is a wrapper to place them by.
  if (chosen) UpdateMarker(chosen, camera);

  // The page keys are taken as following keypad 0 in code order. If several are pressed in one
  // frame, the highest page wins.
  for (int page = 1; page <= 5; ++page)
    if (Hits(KEY_NUM0 + page) > 0) debug_page = page;

  // The header line is drawn even for an entity without a wrapper, with empty name and class.
  Text(0, 0, "Entity: " + Number(debug_entity_index) + "/" + Number(count) + ". Name: " +
                 (chosen ? chosen->EntityName() : "") + ". Class: " + (chosen ? chosen->EntityClass() : ""));
  // Without a wrapper only the header is drawn, and null is returned.
  if (!chosen) return nullptr;
  // Page 0 draws no page, and pages 4 and 5 draw the same one.
  switch (debug_page) {
    case 1: EntityInfo1(chosen); break;
    case 2: EntityInfo2(chosen, surface); break;
    case 3: EntityInfo3(chosen, surface); break;
    case 4:
    case 5: EntityInfo4(chosen, camera); break;
    default: break;
  }
  return chosen;
}

// ---- Overlays ----------------------------------------------------------------------------------------

void TDebug::UpdateBoundingSphere(const std::shared_ptr<TEntity>& entity) {
  // Made on first use, and made again after a world clear has freed the old sphere.
  if (!Made(debug_sphere)) {
    debug_sphere = TMesh::CreateSphere(16, nullptr);
    debug_sphere->EntityAlpha(0.25f);
    debug_sphere->EntityColor(255, 0, 0);
  }
  TMesh* mesh = MeshOf(entity);
  // Hidden, not freed, when the overlays are off or the choice is not a mesh, so it can be shown
  // again next frame.
  if (debug_overlays == 0 || mesh == nullptr) {
    debug_sphere->HideEntity();
    return;
  }
  debug_sphere->ShowEntity();
  float centre[3];
  BoundsCentre(*mesh, centre);
  // The centre is a world position, so it is placed globally, whatever parent the sphere has.
  debug_sphere->PositionEntity(centre[0], centre[1], centre[2], 1);
  // The largest world scale axis, so the sphere covers a mesh stretched along any one axis.
  const float scale = std::max({mesh->EntityScaleX(1), mesh->EntityScaleY(1), mesh->EntityScaleZ(1)});
  // The cull radius is taken as a magnitude: a cull radius of -2 with scales 1, 3 and 2 gives a
  // scale factor of 6.
  const float radius = std::fabs(*mesh->cull_radius) * scale;
  debug_sphere->ScaleEntity(radius, radius, radius, 1);
}

void TDebug::UpdateSurface(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TSurface>& surface) {
  // First use, or a world clear freed the old mesh: a new mesh under the root with one surface,
  // red and half transparent.
  if (!Made(debug_surface_mesh)) {
    debug_surface_mesh = TMesh::CreateMesh(nullptr);
    debug_surface = debug_surface_mesh->CreateSurface(nullptr);
    debug_surface_mesh->EntityColor(255, 0, 0);
    debug_surface_mesh->EntityAlpha(0.5f);
    debug_surface_mesh->EntityOrder(-99);
  } else {
    // The copy of a large surface may have opened further surfaces: all are emptied.
    for (int i = 1; i <= debug_surface_mesh->CountSurfaces(); ++i)
      if (auto s = debug_surface_mesh->GetSurface(i)) s->ClearSurface(1, 1);
  }
  // Hidden for overlays off, no live surface or no live entity; its surfaces were emptied above in
  // any case.
  if (debug_overlays == 0 || !surface || !surface->instance || !Live(entity)) {
    debug_surface_mesh->HideEntity();
    return;
  }
  debug_surface_mesh->ShowEntity();
  // Read every corner before writing: the chosen surface may be the highlight itself.
  const int triangles = surface->CountTriangles();
  // Nine floats per triangle: three corners of x, y and z each, in world coordinates.
  std::vector<float> corners;
  corners.reserve(static_cast<size_t>(triangles) * 9);
  for (int t = 0; t < triangles; ++t) {
    for (int corner = 0; corner < 3; ++corner) {
      const int v = surface->TriangleVertex(t, corner);
      // The surface's vertices are in the entity's frame; a null destination brings them into the
      // world frame.
      TEntity::TFormPoint(surface->VertexX(v), surface->VertexY(v), surface->VertexZ(v), entity, nullptr);
      corners.insert(corners.end(), {TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()});
    }
  }
  // Filling starts again at surface 1 each frame, reusing the surfaces emptied above.
  int target_index = 1;
  auto target = debug_surface_mesh->GetSurface(target_index);
  for (size_t i = 0; i < corners.size(); i += 9) {
    // The limit is 65535, a multiple of 3, so each highlight surface takes at most 21845 triangles
    // before the next one opens.
    if (target->CountVertices() + 3 > kMaxHighlightVertices) {
      target = debug_surface_mesh->GetSurface(++target_index);
      // A surface opened on an earlier frame is reused; a new one is created only past the last.
      if (!target) target = debug_surface_mesh->CreateSurface(nullptr);
    }
    const int v0 = target->AddVertex(corners[i], corners[i + 1], corners[i + 2]);
    const int v1 = target->AddVertex(corners[i + 3], corners[i + 4], corners[i + 5]);
    const int v2 = target->AddVertex(corners[i + 6], corners[i + 7], corners[i + 8]);
    target->AddTriangle(v0, v1, v2);
  }
  debug_surface_mesh->PositionMesh(0, 0, 0);
}

void TDebug::UpdateMarker(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TCamera>& camera) {
  // Needs a live camera to project through and a live entity to mark.
  if (!camera || !camera->instance || !Live(entity)) return;
  // The world position, read before the mesh centre replaces the copy below, for the "O".
  const float position[3] = {entity->EntityX(1), entity->EntityY(1), entity->EntityZ(1)};
  float centre[3] = {position[0], position[1], position[2]};
  if (TMesh* mesh = MeshOf(entity)) BoundsCentre(*mesh, centre);
  // Each projection overwrites the shared projected values, so each marker's coordinates are read
  // right after its own CameraProject.
  camera->CameraProject(centre[0], centre[1], centre[2]);
  Text(TextPosition(TCamera::ProjectedX()), TextPosition(TCamera::ProjectedY()), "X");
  camera->CameraProject(position[0], position[1], position[2]);
  Text(TextPosition(TCamera::ProjectedX()), TextPosition(TCamera::ProjectedY()), "O");
}

// ---- Pages -------------------------------------------------------------------------------------------

void TDebug::EntityInfo1(const std::shared_ptr<TEntity>& entity) {
  // A dead wrapper draws nothing, not even the page title.
  if (!Live(entity)) return;
  Text(0, 40, "1. Entity Position Info");
  const char* labels[] = {"X: ", "Y: ", "Z: ", "Pitch: ", "Yaw: ", "Roll: "};
  const struct {
    const char* heading;
    int y;
    int global;
  } frames[] = {{"Global:", 80, 1}, {"Local:", 240, 0}};
  for (const auto& frame : frames) {
    Text(0, frame.y, frame.heading);
    const float values[] = {entity->EntityX(frame.global),     entity->EntityY(frame.global),
                            entity->EntityZ(frame.global),     entity->EntityPitch(frame.global),
                            entity->EntityYaw(frame.global),   entity->EntityRoll(frame.global)};
    // Labels and values pair by index: 0 to 2 are the position, 3 to 5 pitch, yaw and roll.
    for (int i = 0; i < 6; ++i) Text(0, frame.y + 20 + 20 * i, labels[i] + ValueText(values[i]));
  }
  // Row i, column j shows the matrix float at j * 4 + i.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) Text(100 * j, 400 + 20 * i, ValueText(entity->GetMatElement(j, i)));
}

void TDebug::EntityInfo2(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TSurface>& surface) {
  // Also reached for a dead wrapper, which has no mesh to show either.
  TMesh* mesh = MeshOf(entity);
  if (mesh == nullptr) {
    Text(0, 80, "Entity is not a mesh!");
    return;
  }
  Text(0, 40, "2. Surface Info");
  if (!surface || !surface->instance) {
    Text(0, 80, "No surface");
    return;
  }
  // The chosen surface's number over the mesh's count of surfaces.
  Text(0, 80, "Surface " + Number(debug_surface_index) + "/" + Number(mesh->CountSurfaces()));
  // The chosen surface's vertices and triangles over the mesh totals.
  Text(0, 100, "Vertices: " + Number(surface->CountVertices()) + "/" + Number(mesh->CountVertices()));
  Text(0, 120, "Triangles: " + Number(surface->CountTriangles()) + "/" + Number(mesh->CountTriangles()));
  Text(0, 160, "Alpha Enabled: " + Number(*surface->alpha_enable));
  Text(0, 200, "Surf Vmin: " + Number(*surface->vmin));
  Text(0, 220, "Surf Vmax: " + Number(*surface->vmax));
}

namespace {

// One brush column of page 3, from y 100 down.
void BrushColumn(int x, const std::shared_ptr<TBrush>& brush, const std::function<void(int, int, const std::string&)>& text) {
  // A missing or unbound brush gives one line in place of the column.
  if (!brush || !brush->instance) {
    text(x, 100, "No brush");
    return;
  }
  // The brush values in display order, one line each, 20 apart from y 100.
  const std::pair<const char*, std::string> lines[] = {
      {"Name: ", brush->BrushName()},
      {"Red: ", TDebug::ValueText(*brush->red)},
      {"Green: ", TDebug::ValueText(*brush->green)},
      {"Blue: ", TDebug::ValueText(*brush->blue)},
      {"Alpha: ", TDebug::ValueText(*brush->alpha)},
      {"Blend: ", std::to_string(*brush->blend)},
      {"FX: ", std::to_string(*brush->fx)},
  };
  int y = 100;
  for (const auto& [label, value] : lines) {
    text(x, y, label + value);
    y += 20;
  }
  // Four texture slots, 60 apart: slot 0 from y 240, slot 3 from y 420. An empty slot leaves its
  // lines blank.
  for (int n = 0; n < 4; ++n) {
    auto texture = brush->GetBrushTexture(n);
    if (!texture || !texture->instance) continue;
    const std::string slot = "Tex" + std::to_string(n);
    // A texture without a file name shows an empty name.
    const char* file = texture->file();
    text(x, 240 + 60 * n, slot + " Name: " + (file ? file : ""));
    // A 3D texture's wrapper binds no fields: its values come from the engine texture.
    const int* flags = texture->flags ? texture->flags : commands::TextureIntField(texture->instance, 5);
    const int* blend = texture->blend ? texture->blend : commands::TextureIntField(texture->instance, 6);
    text(x, 260 + 60 * n, slot + " Flags: " + (flags ? std::to_string(*flags) : "0"));
    text(x, 280 + 60 * n, slot + " Blend: " + (blend ? std::to_string(*blend) : "0"));
  }
}

}  // namespace

// A dead wrapper draws nothing.
void TDebug::EntityInfo3(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TSurface>& surface) {
  if (!Live(entity)) return;
  // BrushColumn lies outside the class, so it draws through this lambda, which reaches the private
  // Text.
  const auto text = [](int x, int y, const std::string& line) { Text(x, y, line); };
  Text(0, 40, "3. Brush Info");
  if (surface && surface->instance) {
    // The surface count of 0 for a non-mesh only guards the call; a surface is chosen only for
    // meshes.
    const int surfaces = MeshOf(entity) ? MeshOf(entity)->CountSurfaces() : 0;
    Text(0, 80, "Surface " + Number(debug_surface_index) + "/" + Number(surfaces) + " Brush:");
    BrushColumn(0, surface->brush, text);
  } else {
    Text(0, 100, "No surface");
  }
  // The entity's own brush goes in a second column at x 200, shown whether or not a surface is
  // chosen.
  Text(200, 80, "Entity Brush:");
  BrushColumn(200, entity->brush, text);
}

void TDebug::EntityInfo4(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TCamera>& camera) {
  // Pages 4 and 5 both land here.
  Text(0, 40, "3. Camera Info");
  if (!camera || !camera->instance) {
    Text(0, 80, "Camera entity not specified!");
    return;
  }
  // The camera's EntityInView result for the chosen entity, printed as a number.
  Text(0, 80, "EntityInView: " + Number(camera->EntityInView(entity)));
}
