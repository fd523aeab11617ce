// Mesh, sprite, surface, brush and texture commands. Most forward to the engine operation of the
// same name; MeshCullRadius, FreeSurface, BrushGLColor, BrushGLBlend, TextureGLTexEnv and the
// texture field commands do their own small piece of work on engine members.
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/commands/commands.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"

namespace commands {

// ---- Meshes ----

Mesh* CreateMesh(Entity* parent) { return Mesh::CreateMesh(parent); }
// The creators made on a type (cube, sphere, cylinder, cone, quad, plane, load) take the parent
// last, and so do the copy commands made on a mesh.
Mesh* CreateCube(Entity* parent) { return Mesh::CreateCube(parent); }
Mesh* CreateSphere(int segments, Entity* parent) { return Mesh::CreateSphere(segments, parent); }
Mesh* CreateCylinder(int segments, int solid, Entity* parent) {
  // The int solid passes through Switch before it reaches the engine. The same happens to uniform
  // in FitMesh and to both clear switches in ClearSurface.
  return Mesh::CreateCylinder(segments, Switch(solid), parent);
}
Mesh* CreateCone(int segments, int solid, Entity* parent) {
  return Mesh::CreateCone(segments, Switch(solid), parent);
}
Mesh* CreateQuad(Entity* parent) { return Mesh::CreateQuad(parent); }
Mesh* CreatePlane(int divisions, Entity* parent) { return Mesh::CreatePlane(divisions, parent); }
Mesh* LoadMesh(const char* file, Entity* parent) { return Mesh::LoadMesh(file, parent); }
Mesh* LoadAnimMesh(const char* file, Entity* parent) { return Mesh::LoadAnimMesh(file, parent); }
// CopyMesh and RepeatMesh both hand back the engine's new mesh under parent; the mesh passed in is
// only the receiver of the call.
Mesh* CopyMesh(Mesh* mesh, Entity* parent) { return mesh->CopyMesh(parent); }
Mesh* RepeatMesh(Mesh* mesh, Entity* parent) { return mesh->RepeatMesh(parent); }
// The first argument is the receiver and target is the argument, in the order the command names
// them.
void AddMesh(Mesh* mesh, Mesh* target) { mesh->AddMesh(target); }
void FlipMesh(Mesh* mesh) { mesh->FlipMesh(); }
void PaintMesh(Mesh* mesh, Brush* brush) { mesh->PaintMesh(brush); }
void FitMesh(Mesh* mesh, float x, float y, float z, float width, float height, float depth,
             int uniform) {
  mesh->FitMesh(x, y, z, width, height, depth, Switch(uniform));
}
void ScaleMesh(Mesh* mesh, float x, float y, float z) { mesh->ScaleMesh(x, y, z); }
void RotateMesh(Mesh* mesh, float pitch, float yaw, float roll) {
  mesh->RotateMesh(pitch, yaw, roll);
}
void PositionMesh(Mesh* mesh, float x, float y, float z) { mesh->PositionMesh(x, y, z); }
void UpdateNormals(Mesh* mesh) { mesh->UpdateNormals(); }
float MeshWidth(Mesh* mesh) { return mesh->MeshWidth(); }
float MeshHeight(Mesh* mesh) { return mesh->MeshHeight(); }
float MeshDepth(Mesh* mesh) { return mesh->MeshDepth(); }
int CountSurfaces(Mesh* mesh) { return mesh->CountSurfaces(); }
// ShadeMesh in the world commands walks indices 1 through CountSurfaces with this call.
Surface* GetSurface(Mesh* mesh, int index) { return mesh->GetSurface(index); }
Surface* CreateSurface(Mesh* mesh, Brush* brush) { return mesh->CreateSurface(brush); }
// Up to four bone and weight pairs for one vertex of one surface, all handed on as given and
// unchecked here.
void SkinMesh(Mesh* mesh, int surf_no, int vid, int bone1, float weight1, int bone2,
              float weight2, int bone3, float weight3, int bone4, float weight4) {
  mesh->SkinMesh(surf_no, vid, bone1, weight1, bone2, weight2, bone3, weight3, bone4, weight4);
}
// The engine's answer comes back as an int, unchanged.
int MeshesIntersect(Mesh* mesh, Mesh* other) { return mesh->MeshesIntersect(other); }
Bone* CreateBone(Mesh* mesh, Entity* parent) { return mesh->CreateBone(parent); }
// A negative cull radius is one the user fixed: the bounds computation keeps it, and the view
// tests use its magnitude.
void MeshCullRadius(Entity* ent, float radius) { ent->cull_radius = -radius; }

// ---- Sprites ----

Sprite* CreateSprite(Entity* parent) { return Sprite::CreateSprite(parent); }
// flags reach the engine raw, not through Switch.
Sprite* LoadSprite(const char* file, int flags, Entity* parent) {
  return Sprite::LoadSprite(file, flags, parent);
}
void RotateSprite(Sprite* sprite, float angle) { sprite->RotateSprite(angle); }
void ScaleSprite(Sprite* sprite, float x_scale, float y_scale) {
  sprite->ScaleSprite(x_scale, y_scale);
}
void HandleSprite(Sprite* sprite, float x, float y) { sprite->HandleSprite(x, y); }
void SpriteViewMode(Sprite* sprite, int mode) { sprite->SpriteViewMode(mode); }
void SpriteRenderMode(Sprite* sprite, int mode) { sprite->SpriteRenderMode(mode); }

// ---- Surfaces ----

int AddVertex(Surface* surf, float x, float y, float z, float u, float v, float w) {
  // The int the engine returns comes back unchanged; u, v and w are the first texture coordinates
  // given with the vertex.
  return surf->AddVertex(x, y, z, u, v, w);
}
// Only the low 16 bits of each corner count: 65536 names vertex 0.
int AddTriangle(Surface* surf, int v0, int v1, int v2) {
  // Each narrowing keeps the value modulo 65536, so -1 becomes 65535 and 70000 becomes 4464.
  return surf->AddTriangle(static_cast<uint16_t>(v0), static_cast<uint16_t>(v1),
                           static_cast<uint16_t>(v2));
}
void ClearSurface(Surface* surf, int clear_verts, int clear_tris) {
  surf->ClearSurface(Switch(clear_verts), Switch(clear_tris));
}
int CountVertices(Surface* surf) { return surf->CountVertices(); }
int CountTriangles(Surface* surf) { return surf->CountTriangles(); }
void VertexCoords(Surface* surf, int vid, float x, float y, float z) {
  surf->VertexCoords(vid, x, y, z);
}
void VertexNormal(Surface* surf, int vid, float nx, float ny, float nz) {
  surf->VertexNormal(vid, nx, ny, nz);
}
void VertexColor(Surface* surf, int vid, float red, float green, float blue, float alpha) {
  surf->VertexColor(vid, red, green, blue, alpha);
}
// coord_set picks the texture coordinate set, as it does for VertexU, VertexV and VertexW below.
void VertexTexCoords(Surface* surf, int vid, float u, float v, float w, int coord_set) {
  surf->VertexTexCoords(vid, u, v, w, coord_set);
}
float VertexX(Surface* surf, int vid) { return surf->VertexX(vid); }
float VertexY(Surface* surf, int vid) { return surf->VertexY(vid); }
float VertexZ(Surface* surf, int vid) { return surf->VertexZ(vid); }
float VertexNX(Surface* surf, int vid) { return surf->VertexNX(vid); }
float VertexNY(Surface* surf, int vid) { return surf->VertexNY(vid); }
float VertexNZ(Surface* surf, int vid) { return surf->VertexNZ(vid); }
float VertexRed(Surface* surf, int vid) { return surf->VertexRed(vid); }
float VertexGreen(Surface* surf, int vid) { return surf->VertexGreen(vid); }
float VertexBlue(Surface* surf, int vid) { return surf->VertexBlue(vid); }
float VertexAlpha(Surface* surf, int vid) { return surf->VertexAlpha(vid); }
float VertexU(Surface* surf, int vid, int coord_set) { return surf->VertexU(vid, coord_set); }
float VertexV(Surface* surf, int vid, int coord_set) { return surf->VertexV(vid, coord_set); }
float VertexW(Surface* surf, int vid, int coord_set) { return surf->VertexW(vid, coord_set); }
// tri and corner go to the engine unchecked.
int TriangleVertex(Surface* surf, int tri, int corner) { return surf->TriangleVertex(tri, corner); }
void PaintSurface(Surface* surf, Brush* brush) { surf->PaintSurface(brush); }
Brush* GetSurfaceBrush(Surface* surf) { return surf->GetSurfaceBrush(); }
void UpdateTexCoords(Surface* surf) { surf->UpdateTexCoords(); }
// A surface that meshes still list comes off them first, so none draws, collides or copies
// through freed memory.
void FreeSurface(Surface* surf) { Mesh::FreeSurface(surf); }

// ---- Brushes ----

Brush* CreateBrush(float red, float green, float blue) {
  return Brush::CreateBrush(red, green, blue);
}
// u_scale and v_scale go to the engine as given, beside flags.
Brush* LoadBrush(const char* file, int flags, float u_scale, float v_scale) {
  return Brush::LoadBrush(file, flags, u_scale, v_scale);
}
// A static engine call that takes the brush as its argument, unlike the member calls beside it.
void FreeBrush(Brush* brush) { Brush::FreeBrush(brush); }
void BrushColor(Brush* brush, float red, float green, float blue) {
  brush->BrushColor(red, green, blue);
}
void BrushAlpha(Brush* brush, float alpha) { brush->BrushAlpha(alpha); }
void BrushShininess(Brush* brush, float shininess) { brush->BrushShininess(shininess); }
void BrushBlend(Brush* brush, int blend) { brush->BrushBlend(blend); }
void BrushFX(Brush* brush, int fx) { brush->BrushFX(fx); }
void BrushTexture(Brush* brush, Texture* texture, int frame, int index) {
  brush->BrushTexture(texture, frame, index);
}
Texture* GetBrushTexture(Brush* brush, int index) { return brush->GetBrushTexture(index); }

// The colour as OpenGL takes it (0 to 1), stored without the 0-255 scaling of BrushColor.
void BrushGLColor(Brush* brush, float red, float green, float blue, float alpha) {
  // The four fields are written directly, so none of BrushColor's conversion is applied.
  brush->red = red;
  brush->green = green;
  brush->blue = blue;
  brush->alpha = alpha;
}

// OpenGL blend factors for blend mode 6, which the renderer hands to glBlendFunc.
void BrushGLBlend(Brush* brush, int source_factor, int dest_factor) {
  // Both factors are stored before the mode switch below, so the brush holds the new pair by the
  // time it is in mode 6.
  brush->blend_src = source_factor;
  brush->blend_dst = dest_factor;
  // Setting mode 6 goes through BrushBlend, like any other blend mode, after the fields are set.
  brush->BrushBlend(6);
}

// ---- Textures ----

Texture* CreateTexture(int width, int height, int flags, int frames) {
  return Texture::CreateTexture(width, height, flags, frames);
}
Texture* LoadTexture(const char* file, int flags) { return Texture::LoadTexture(file, flags); }
// The frame size, first frame and count go straight to the engine's loader in this order.
Texture* LoadAnimTexture(const char* file, int flags, int frame_width, int frame_height,
                         int first_frame, int frame_count) {
  return Texture::LoadAnimTexture(file, flags, frame_width, frame_height, first_frame,
                                  frame_count);
}
Texture* LoadMaterial(const char* file, int flags, int tile_width, int tile_height,
                      int first_tile, int tile_count) {
  return Texture::LoadMaterial(file, flags, tile_width, tile_height, first_tile, tile_count);
}
// A member call on the texture itself, whereas FreeBrush and FreeSurface call static engine
// functions.
void FreeTexture(Texture* tex) { tex->FreeTexture(); }
void TextureBlend(Texture* tex, int blend) { tex->TextureBlend(blend); }
void TextureCoords(Texture* tex, int coord_set) { tex->TextureCoords(coord_set); }
void ScaleTexture(Texture* tex, float u_scale, float v_scale) {
  tex->ScaleTexture(u_scale, v_scale);
}
void PositionTexture(Texture* tex, float u, float v) { tex->PositionTexture(u, v); }
void RotateTexture(Texture* tex, float angle) { tex->RotateTexture(angle); }

const char* TextureName(Texture* tex) {
  // The one static string is shared by every call, so a pointer returned earlier points at the
  // newer name after the next call.
  static std::string text;
  // Copying the name into the static string gives the caller a pointer that is still valid after
  // this call returns.
  text = tex->TextureName();
  return text.c_str();
}

// Width and height are read straight from the fields and not recomputed.
int TextureWidth(Texture* tex) { return tex->width; }
int TextureHeight(Texture* tex) { return tex->height; }
// Stores the flags only: the GL texture keeps what it was uploaded with.
void TextureFlags(Texture* tex, int flags) { tex->flags = flags; }
// A static call that takes no texture, with a name text and the flags for it.
void TextureFilter(const char* text, int flags) { Texture::TextureFilter(text, flags); }
void ClearTextureFilters() { Texture::ClearTextureFilters(); }
// The face and mode fields are written and nothing more is done here.
void SetCubeFace(Texture* tex, int face) { tex->cube_face = face; }
void SetCubeMode(Texture* tex, int mode) { tex->cube_mode = mode; }

// ---- Render to texture ----

void BufferToTex(Texture* tex, unsigned char* buffer, int frame) { tex->BufferToTex(buffer, frame); }
// frame picks which frame of the texture receives the back buffer.
void BackBufferToTex(Texture* tex, int frame) { tex->BackBufferToTex(frame); }
void CameraToTex(Texture* tex, Camera* cam, int frame) { tex->CameraToTex(cam, frame); }
// The buffer goes to the engine as a raw pointer with no size, so it must be large enough for the
// frame the engine writes.
void TexToBuffer(Texture* tex, unsigned char* buffer, int frame) { tex->TexToBuffer(buffer, frame); }
void DepthBufferToTex(Texture* tex, Camera* cam) { tex->DepthBufferToTex(cam); }

// ---- Constructive solid geometry ----

Mesh* MeshCSG(Mesh* mesh, Mesh* other, int method) { return Mesh::MeshCSG(mesh, other, method); }

// Appends one glTexEnvi triple for blend mode 6 (custom environment). A target of 0 starts the
// list afresh with that triple; once the list is full a further triple is dropped, but the blend
// still becomes custom.
void TextureGLTexEnv(Texture* tex, int target, int pname, int param) {
  // The capacity is the declared length of texenv_target, so changing that array's size changes
  // this limit; texenv_pname and texenv_param are indexed with the same count, so they must be at
  // least as long.
  constexpr int kEntries = std::extent_v<decltype(Texture::texenv_target)>;
  // Resetting before the capacity check means a triple with target 0 is stored even when the list
  // was full.
  if (target == 0) tex->texenv_count = 0;
  if (tex->texenv_count < kEntries) {
    tex->texenv_target[tex->texenv_count] = target;
    tex->texenv_pname[tex->texenv_count] = pname;
    tex->texenv_param[tex->texenv_count] = param;
    // The count rises only when a triple is stored, so it never passes kEntries. For example, once
    // the count equals kEntries, further nonzero triples leave it at kEntries.
    ++tex->texenv_count;
  }
  // The blend is set after the list is updated, so the texture already holds its triples when it
  // becomes custom.
  tex->TextureBlend(6);
}

}  // namespace commands
