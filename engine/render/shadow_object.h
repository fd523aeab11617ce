// ShadowObject: makes one mesh cast real-time shadows by stencil volumes. It keeps the caster's
// triangles with their neighbours across each edge; for every light that casts shadows, each pass
// finds the triangles on the far side of the light, extrudes the outline of that set away from
// the light into a closed volume, counts per pixel how many volume faces lie behind the visible
// scene (the depth-fail rule) and darkens the pixels whose count is not the stencil base.
//
// Lifetimes. The object owns its triangle table and the mesh that holds the volume (a registered
// mesh that the render walk never reaches). Freeing the caster disables the object (no volume, no
// shadow) until FreeShadow releases it; freeing the volume mesh on its own leaves the object
// without a volume. FreeShadow deletes the object. An object that RemoveShadowfromMesh took off
// shadow_list is still live (AllShadows lists it): its caster's and its volume's frees still
// reach it, and FreeShadow still releases it. The world clear of entities frees every volume
// mesh with the rest of the entities and leaves the objects.
//
// Frames: light positions and the stored corners are in the command frame.
//
// Member order is part of the interface: the command layer reaches members by their fixed codes
// (statics: shadow_list 1, volume_length 9 ... shadow_alpha 19; members: Parent 2, cnt_tris 3,
// ShadowMesh 4, ShadowVolume 5, Render 6, Static 7, VCreated 8).
#pragma once

#include <cstdint>
#include <vector>

class Camera;
class Entity;
class Mesh;
class Surface;

struct ShadowTriangle {
  int tri_no = 0;  // the triangle's number within its surface
  float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;  // caster frame
  float wx0 = 0, wy0 = 0, wz0 = 0, wx1 = 0, wy1 = 0, wz1 = 0, wx2 = 0, wy2 = 0, wz2 = 0;  // world
  int side = 0;  // 1: the light is on the front side of the triangle; 0: it builds the volume
  int nb[3] = {-1, -1, -1};  // neighbours across edges 0-1, 1-2, 2-0 (index in tris), -1 none
  ShadowTriangle* nb_tri[3] = {nullptr, nullptr, nullptr};
};

class ShadowObject {
 public:
  static inline constinit std::vector<ShadowObject*> shadow_list{};  // in creation order
  static inline float volume_length = 1000;  // extrusion factor, set per caster before a build
  static inline uint8_t front_caps = 1;      // the building triangles also close the near end
  static inline int light_push = 0;  // light position x (light_push + 1); non-zero: no far caps
  static inline float light_x = 0, light_y = 0, light_z = 0;  // light of the current build
  static inline int stencil_clear = 0;  // stencil base: clear value and reference of the pass
  static inline float shadow_red = 0, shadow_green = 0, shadow_blue = 0;  // 0 to 1
  static inline float shadow_alpha = 0.5f;

  Mesh* Parent = nullptr;  // the caster, not owned; null once the caster is freed
  int cnt_tris = -1;       // number of caster triangles minus one
  std::vector<ShadowTriangle*> tris;  // owned
  Mesh* ShadowMesh = nullptr;         // owned; holds the volume
  Surface* ShadowVolume = nullptr;    // its first surface
  uint8_t Render = 0;    // 1: the volume was built or kept for the current light and is drawn
  uint8_t Static = 0;    // non-zero: the volume is built once and then kept
  uint8_t VCreated = 0;  // 1 once the volume has been built

  // A new shadow object for mesh (none for a null mesh); static_shadow's low byte becomes Static.
  static ShadowObject* CreateShadow(Mesh* mesh, int static_shadow);
  // Off the list, the volume mesh and the table freed, the object deleted. The last object's
  // free clears Global::shadows_enabled.
  void FreeShadow();
  // Takes the first object of mesh off shadow_list; nothing is freed and shadows_enabled stays.
  static void RemoveShadowfromMesh(Mesh* mesh);
  // Every object from CreateShadow until FreeShadow, on shadow_list or not, in creation order.
  static const std::vector<ShadowObject*>& AllShadows() { return all_shadows_; }
  // Colour and opacity of the darkening, 0 to 255 each.
  static void ShadowColor(float red, float green, float blue, float alpha);
  // stencil_clear from the stencil depth of the current framebuffer, made the GL clear value.
  static void ShadowInit();

  void Init();        // the triangle table from the caster's surfaces, then InitShadow
  void InitShadow();  // neighbours resolved to records; the first object sets up the stencil base
  void UpdateAnim();  // caster corners from the animated surfaces
  void UpdateCaster();  // builds the volume for the light in light_x, light_y, light_z

  // The shadow pass of one camera: for each visible shadow-casting light, the volumes in reach
  // and the stencil count and darkening. Draws nothing when the framebuffer has no stencil bits.
  // The camera keeps its clear flags.
  static void Update(Camera* camera);
  // The stencil counting and darkening of one light. GL and the state caches agree afterwards.
  static void ShadowRenderWorldZFail();
  // Draws every volume whose Render is 1 as bare geometry (no stencil set-up).
  static void RenderVolume();

  // Called for every entity about to be freed.
  static void ShadowsForgetEntity(const Entity* entity);

 private:
  ShadowObject() = default;
  ~ShadowObject();
  static inline constinit std::vector<ShadowObject*> all_shadows_{};
  void LinkNeighbours();
  class VolumeWriter;
  void AddVolumePieces(const ShadowTriangle& t, VolumeWriter& out);
  static void DrawVolumes();
  static void DrawDarkening();
};
