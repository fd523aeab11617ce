// Global: the engine's world state, a set of statics never instantiated. It holds the display
// settings, the ambient light, the drawing switches, the animation speed factor, the root pivot of
// the scene, the camera being rendered and the OpenGL state caches that every drawing routine
// shares (each routine calls GL only when the wanted state differs from the cache).
//
// Member order is part of the interface: the command layer reaches the statics by their 1-based
// position (width 1 ... vertex_colour_cache 20; code 9 reaches nothing, ambient_shader and
// fog_state_cache have no code). Every static is constant-initialised, and the root pivot is made
// by the engine start-up before any dynamic initialisation of the program runs.
#pragma once

class Entity;
class Pivot;
class Camera;
class Mesh;
class Shader;

class Global {
 public:
  static int width;   // display size; new cameras take it as their viewport
  static int height;
  static int depth;   // recorded by the graphics set-up, not read by the engine
  static int mode;    // 1 full screen, 2 windowed
  static int rate;
  static float ambient_red;  // ambient light, 0 to 1
  static float ambient_green;
  static float ambient_blue;
  static int vbo_enabled;  // vertex buffer objects may be used
  static int vbo_min_tris;
  static int shadows_enabled;
  static float anim_speed_factor;  // multiplies every entity's anim_speed in the world update
  static int fog_enabled;          // fog state of the camera being rendered
  // Root of the scene tree. Entities made without a parent are listed among its children; it is
  // on no registry and outlives every entity.
  static Pivot* root_ent;
  static Camera* camera_in_use;  // the camera being rendered, or none
  static int blend_enabled_cache;   // GL_BLEND: 1 on, 0 off, -1 not yet set
  static int blend_mode_cache;      // brush blend mode of the last glBlendFunc, -1 none
  static int fullbright_cache;      // 1 normal array off for a full-bright brush, 0 on, -1 unset
  static int vertex_colour_cache;   // 1 colour array and colour material on, 0 off, -1 unset
  static Shader* ambient_shader;    // default shader material of new surfaces
  static int fog_state_cache;       // fog state last written into fog_enabled, -1 not yet set

  // Sets the engine's OpenGL start-up state on the current context (depth, hints, alpha test,
  // lighting, fog, culling, scissor, normalisation, client arrays, light model), installs the
  // default texture filter ("", 9) once more, and turns vertex buffer objects off below
  // OpenGL 1.5. Changes no other static.
  static void Graphics();
  // Stores each component (0 to 255) divided by 255 in ambient_red, ambient_green, ambient_blue.
  static void AmbientLight(float red, float green, float blue);
  // Each argument is a flag. entities: frees every entity below the root pivot (the root stays)
  // and every other entity on the entity list (those held out of the tree: stencil meshes,
  // shadow volumes, octree blocks), empties the entity, animate and pick lists and the collision
  // pairs, and switches every OpenGL light of the current context off. textures: frees every
  // loaded texture and every material, and empties both texture lists. brushes has no effect.
  static void ClearWorld(int entities, int brushes, int textures);
  // Sets vbo_enabled to 0 when the leading number of version (as glGetString(GL_VERSION) gives
  // it; null counts as empty) is below 1.5. Never sets it back to 1.
  static void CheckGLVersion(const char* version);
  // Draws one frame: sorts Camera::cam_list by descending order (stably) and renders every camera
  // that is not hidden, each into its own viewport; then, while shadows_enabled is 1, the shadow
  // pass of every camera that is not hidden, in the same order. camera_in_use names each camera
  // in turn, hidden ones included, and keeps the last. Buffers are not swapped.
  static void RenderWorld();
  // Front faces drawn filled (enable 0) or as lines (any other value); back faces keep their mode.
  static void Wireframe(int enable);

  // Declares that movers of src_type collide with entities of des_type by method (1 sphere,
  // 2 polygon, 3 box) and answer with response (1 stop, 2 slide, 3 slide limited horizontally).
  // Re-declaring a pair replaces its method and response and keeps its place. Types outside 0 to
  // 99 are ignored.
  static void Collisions(int src_type, int des_type, int method, int response);
  static void ClearCollisions();  // removes every pair

  // One step of the world, in this order: anim_speed_factor = anim_speed; every particle
  // emitter's Update (emitter list order); the actions; the animation step of every mesh on the
  // animate list (other entities are passed over); the constraints, then the rigid bodies; then
  // the collision pass and the pass for dynamic entities.
  static void UpdateWorld(float anim_speed = 1);
  // The animation step of one mesh, as UpdateWorld applies it: a transition step while anim_trans
  // runs, else the pose at the current time and the time advanced by anim_speed x
  // anim_speed_factor by the mode (1 loop, 2 ping-pong, 3 once; 0 poses once and stops; 4 poses
  // from the bones). Nothing happens unless anim is set and anim_update is 1, or when anim_seq
  // names no sequence.
  static void UpdateEntityAnim(Mesh* mesh);
};

namespace engine {

// Makes the root pivot when it does not exist. It runs during static initialisation, ahead of
// every initialiser of default priority, and again wherever the scene needs the root, so the
// registries and the root are ready whatever the order in which a program's statics start.
void StartEngine();

// The parent a new entity is placed under: parent itself, or the root pivot for none.
Entity* ParentOrRoot(Entity* parent);

}  // namespace engine
