// Stencil: a mask drawn into the stencil buffer from a list of meshes, then a fill over the
// viewport and a stencil test that limits later drawing to (or away from) the mask.
//
// The meshes of a stencil leave the scene walk and their parent (keeping their world placement)
// and stay in the entity list; they are drawn as bare geometry with their own world matrix.
// Freeing a mesh takes it off every stencil. Freeing a stencil puts the meshes no other stencil
// holds back under the root; the world clear frees the meshes the stencils still hold. So an
// entity's parent and its parent's child list always agree, and no stencil reads freed memory.
#pragma once

#include <vector>

class Entity;
class Mesh;

class Stencil {
 public:
  std::vector<Mesh*> meshes;  // the mask meshes in the order given; not owned
  std::vector<int> modes;     // the mode of each entry of meshes
  float cls_r = 0, cls_g = 0, cls_b = 0;  // fill colour, 0 to 1
  unsigned char cls_color = 1;            // 1: the fill writes colour
  unsigned char cls_zbuffer = 1;          // 1: the fill resets depth to the far value
  float alpha = 1;                        // fill opacity; below 1 the fill is blended
  int ref_offset = 1;                     // added to stencil_base to give the reference value
  int compare_mode = 1;  // 0 not-equal, 1 equal, 2 less-or-equal, 3 greater-or-equal

  // (stencil bits - 1) ^ 2: the stencil clear value and the base of the reference.
  static int stencil_base;
  static std::vector<Stencil*> stencil_list;  // every stencil not yet freed

  // A new stencil with the defaults; recomputes stencil_base from the current framebuffer.
  static Stencil* CreateStencil();
  void FreeStencil();  // off the stencil list and destroyed; the meshes are not freed
  // Whether any stencil holds the mesh.
  static bool Stenciled(const Mesh* mesh);

  // Takes mesh out of the scene walk and appends it with mode (1 add, -1 subtract, 2 and -2 by
  // facing; other values keep the previous operation). A mesh given twice is listed twice.
  void StencilMesh(Mesh* mesh, int mode);
  void StencilClsColor(float red, float green, float blue);  // 0 to 255 each
  void StencilClsMode(int color, int zbuffer);
  void StencilAlpha(float a) { alpha = a; }
  void StencilMode(int offset, int mode) {
    ref_offset = offset;
    compare_mode = mode;
  }
  // Draws the mask, fills the viewport where the test passes and leaves the stencil test on.
  // With no stencil bits in the framebuffer it draws nothing and leaves the test off.
  void UseStencil();
  // Turns the stencil test off, so later drawing is limited by no stencil.
  static void UseNoStencil();

  // Called for every entity about to be freed.
  static void StencilsForgetEntity(const Entity* entity);

 private:
  Stencil() = default;
  void DrawMask();
  void DrawFill();
};
