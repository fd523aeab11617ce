// The procedural command set: the application's one door to the engine. Each command is a free
// function named like the engine command. A method command takes the wrapper (of the class its
// family lists, or a subclass) first and calls the method of the same name on it, so a subclass
// override runs; a class-function command calls the class function of the same name. A few call
// the command layer themselves (Wireframe, the Shade commands, AmbientShader, BrushGLColor, ...).
//
// No object (or a wrapper whose engine object is gone) as the receiver does nothing and answers
// 0, no object or "". Object arguments other than the receiver may be no object and pass 0 (a
// parent of no object means the root). Optional arguments default as written here.
//
// Besides the commands: InitEngineModule (first of all), InitGraphics3D, DrawOverlayText and the
// 2D bracket (binding/module.h, included here).
#pragma once

#include <memory>
#include <string>

#include "binding/action.h"
#include "binding/brush.h"
#include "binding/camera_light.h"
#include "binding/entity.h"
#include "binding/fluid.h"
#include "binding/global.h"
#include "binding/mesh.h"
#include "binding/module.h"
#include "binding/particle.h"
#include "binding/pick_maths.h"
#include "binding/shader.h"
#include "binding/surface.h"
#include "binding/terrain.h"
#include "binding/texture.h"

namespace api {

using EntityP = std::shared_ptr<TEntity>;
using CameraP = std::shared_ptr<TCamera>;
using LightP = std::shared_ptr<TLight>;
using PivotP = std::shared_ptr<TPivot>;
using MeshP = std::shared_ptr<TMesh>;
using SpriteP = std::shared_ptr<TSprite>;
using BoneP = std::shared_ptr<TBone>;
using SurfaceP = std::shared_ptr<TSurface>;
using TextureP = std::shared_ptr<TTexture>;
using BrushP = std::shared_ptr<TBrush>;
using ShaderP = std::shared_ptr<TShader>;
using StencilP = std::shared_ptr<TStencil>;
using ShadowP = std::shared_ptr<TShadowObject>;
using MatrixP = std::shared_ptr<TMatrix>;
using QuaternionP = std::shared_ptr<TQuaternion>;
using AnimationKeysP = std::shared_ptr<TAnimationKeys>;
using ActionP = std::shared_ptr<TAction>;
using ConstraintP = std::shared_ptr<TConstraint>;
using RigidBodyP = std::shared_ptr<TRigidBody>;
using EmitterP = std::shared_ptr<TParticleEmitter>;
using TerrainP = std::shared_ptr<TTerrain>;
using OcTreeP = std::shared_ptr<TOcTree>;
using GeosphereP = std::shared_ptr<TGeosphere>;
using FluidP = std::shared_ptr<TFluid>;
using BlobP = std::shared_ptr<TBlob>;
using VoxelSpriteP = std::shared_ptr<TVoxelSprite>;

// ---- Entities ----
int AddAnimSeq(const EntityP& entity, int length);
void AlignToVector(const EntityP& entity, float x, float y, float z, int axis = 1, float rate = 1);
void Animate(const EntityP& entity, int mode = 1, float speed = 1, int seq = 0, int trans = 0);
int AnimLength(const EntityP& entity);
float AnimTime(const EntityP& entity);
EntityP CollisionEntity(const EntityP& entity, int index);
float CollisionNX(const EntityP& entity, int index);
float CollisionNY(const EntityP& entity, int index);
float CollisionNZ(const EntityP& entity, int index);
SurfaceP CollisionSurface(const EntityP& entity, int index);
float CollisionTime(const EntityP& entity, int index);
int CollisionTriangle(const EntityP& entity, int index);
float CollisionX(const EntityP& entity, int index);
float CollisionY(const EntityP& entity, int index);
float CollisionZ(const EntityP& entity, int index);
EntityP CopyEntity(const EntityP& entity, const EntityP& parent = nullptr);
int CountChildren(const EntityP& entity);
int CountCollisions(const EntityP& entity);
float DeltaPitch(const EntityP& entity, const EntityP& other);
float DeltaYaw(const EntityP& entity, const EntityP& other);
void EntityAlpha(const EntityP& entity, float alpha);
void EntityBlend(const EntityP& entity, int blend);
void EntityBox(const EntityP& entity, float x, float y, float z, float w, float h, float d);
std::string EntityClass(const EntityP& entity);
EntityP EntityCollided(const EntityP& entity, int type);
void EntityColor(const EntityP& entity, float red, float green, float blue);
float EntityDistance(const EntityP& entity, const EntityP& other);
void EntityFX(const EntityP& entity, int fx);
std::string EntityName(const EntityP& entity);
void EntityOrder(const EntityP& entity, int order);
void EntityParent(const EntityP& entity, const EntityP& parent, int global = 1);
EntityP EntityPick(const EntityP& entity, float range);
void EntityPickMode(const EntityP& entity, int mode, int obscurer = 1);
float EntityPitch(const EntityP& entity, int global = 0);
void EntityRadius(const EntityP& entity, float radius_x, float radius_y = 0);
float EntityRoll(const EntityP& entity, int global = 0);
float EntityScaleX(const EntityP& entity, int global = 0);
float EntityScaleY(const EntityP& entity, int global = 0);
float EntityScaleZ(const EntityP& entity, int global = 0);
void EntityShininess(const EntityP& entity, float shininess);
void EntityTexture(const EntityP& entity, const TextureP& texture, int frame = 0, int index = 0);
void EntityType(const EntityP& entity, int type, int recursive = 0);
float EntityX(const EntityP& entity, int global = 0);
float EntityY(const EntityP& entity, int global = 0);
float EntityYaw(const EntityP& entity, int global = 0);
float EntityZ(const EntityP& entity, int global = 0);
int ExtractAnimSeq(const EntityP& entity, int first_frame, int last_frame, int seq = 0);
EntityP FindChild(const EntityP& entity, const std::string& name);
void FreeEntity(const EntityP& entity);
EntityP GetChild(const EntityP& entity, int index);
BrushP GetEntityBrush(const EntityP& entity);
int GetEntityType(const EntityP& entity);
float GetMatElement(const EntityP& entity, int row, int column);
EntityP GetParent(const EntityP& entity);
void HideEntity(const EntityP& entity);
int LoadAnimSeq(const EntityP& entity, const std::string& file);
void MoveEntity(const EntityP& entity, float x, float y, float z);
void NameEntity(const EntityP& entity, const std::string& name);
void PaintEntity(const EntityP& entity, const BrushP& brush);
void PointEntity(const EntityP& entity, const EntityP& target, float roll = 0);
void PositionEntity(const EntityP& entity, float x, float y, float z, int global = 0);
void ResetEntity(const EntityP& entity);
void RotateEntity(const EntityP& entity, float pitch, float yaw, float roll, int global = 0);
void ScaleEntity(const EntityP& entity, float x, float y, float z, int global = 0);
void SetAnimKey(const EntityP& entity, float frame, int pos_key = 1, int rot_key = 1, int scale_key = 1);
void SetAnimTime(const EntityP& entity, float time, int seq = 0);
void ShowEntity(const EntityP& entity);
void TranslateEntity(const EntityP& entity, float x, float y, float z, int global = 0);
void TurnEntity(const EntityP& entity, float pitch, float yaw, float roll, int global = 0);
void TFormPoint(float x, float y, float z, const EntityP& source, const EntityP& dest);
void TFormVector(float x, float y, float z, const EntityP& source, const EntityP& dest);
void TFormNormal(float x, float y, float z, const EntityP& source, const EntityP& dest);
float TFormedX();
float TFormedY();
float TFormedZ();

// ---- Cameras, lights, pivots ----
void CameraClsColor(const CameraP& camera, float red, float green, float blue);
void CameraClsMode(const CameraP& camera, int color, int zbuffer);
void CameraFogColor(const CameraP& camera, float red, float green, float blue);
void CameraFogMode(const CameraP& camera, int mode);
void CameraFogRange(const CameraP& camera, float near_range, float far_range);
EntityP CameraPick(const CameraP& camera, float x, float y);
void CameraProject(const CameraP& camera, float x, float y, float z);
void CameraProjMode(const CameraP& camera, int mode);
void CameraRange(const CameraP& camera, float near_range, float far_range);
void CameraViewport(const CameraP& camera, int x, int y, int width, int height);
void CameraZoom(const CameraP& camera, float zoom);
int EntityInView(const CameraP& camera, const EntityP& entity);
CameraP CreateCamera(const EntityP& parent = nullptr);
void LightColor(const LightP& light, float red, float green, float blue);
void LightConeAngles(const LightP& light, float inner, float outer);
void LightRange(const LightP& light, float range);
LightP CreateLight(int type = 1, const EntityP& parent = nullptr);
PivotP CreatePivot(const EntityP& parent = nullptr);

// ---- Meshes, sprites, bones ----
void AddMesh(const MeshP& mesh, const MeshP& target);
MeshP CopyMesh(const MeshP& mesh, const EntityP& parent = nullptr);
int CountSurfaces(const MeshP& mesh);
SurfaceP FindSurface(const MeshP& mesh, const BrushP& brush);
void FitMesh(const MeshP& mesh, float x, float y, float z, float width, float height, float depth, int uniform = 0);
void FlipMesh(const MeshP& mesh);
SurfaceP GetSurface(const MeshP& mesh, int index);
float MeshDepth(const MeshP& mesh);
float MeshHeight(const MeshP& mesh);
float MeshWidth(const MeshP& mesh);
int MeshesIntersect(const MeshP& mesh, const MeshP& other);
void PaintMesh(const MeshP& mesh, const BrushP& brush);
void PositionMesh(const MeshP& mesh, float x, float y, float z);
MeshP RepeatMesh(const MeshP& mesh, const EntityP& parent = nullptr);
void RotateMesh(const MeshP& mesh, float pitch, float yaw, float roll);
void ScaleMesh(const MeshP& mesh, float x, float y, float z);
void SkinMesh(const MeshP& mesh, int surf_no, int vid, int bone1, float weight1, int bone2 = 0, float weight2 = 0,
              int bone3 = 0, float weight3 = 0, int bone4 = 0, float weight4 = 0);
void UpdateNormals(const MeshP& mesh);
MeshP CreateCone(int segments = 8, int solid = 1, const EntityP& parent = nullptr);
MeshP CreateCube(const EntityP& parent = nullptr);
MeshP CreateCylinder(int segments = 8, int solid = 1, const EntityP& parent = nullptr);
MeshP CreateMesh(const EntityP& parent = nullptr);
MeshP CreatePlane(int divisions = 1, const EntityP& parent = nullptr);
MeshP CreateQuad(const EntityP& parent = nullptr);
// method 0 mesh1 minus mesh2, 1 union, 2 intersection: a new mesh; the operands are unchanged.
MeshP MeshCSG(const MeshP& mesh1, const MeshP& mesh2, int method = 0);
MeshP CreateSphere(int segments = 8, const EntityP& parent = nullptr);
MeshP LoadAnimMesh(const std::string& file, const EntityP& parent = nullptr);
// flag 0 loads through the engine's readers; any other flag through the binding's own readers.
MeshP LoadMesh(const std::string& file, const EntityP& parent = nullptr, int flag = 0);
void HandleSprite(const SpriteP& sprite, float x, float y);
void RotateSprite(const SpriteP& sprite, float angle);
void ScaleSprite(const SpriteP& sprite, float x, float y);
void SpriteRenderMode(const SpriteP& sprite, int mode);
void SpriteViewMode(const SpriteP& sprite, int mode);
SpriteP CreateSprite(const EntityP& parent = nullptr);
SpriteP LoadSprite(const std::string& file, int flags = 1, const EntityP& parent = nullptr);
BoneP CreateBone(const MeshP& mesh, const EntityP& parent = nullptr);

// ---- Surfaces ----
int AddTriangle(const SurfaceP& surface, int v0, int v1, int v2);
int AddVertex(const SurfaceP& surface, float x, float y, float z, float u = 0, float v = 0, float w = 0);
void ClearSurface(const SurfaceP& surface, int clear_verts = 1, int clear_tris = 1);
int CountTriangles(const SurfaceP& surface);
int CountVertices(const SurfaceP& surface);
void FreeSurface(const SurfaceP& surface);
BrushP GetSurfaceBrush(const SurfaceP& surface);
void PaintSurface(const SurfaceP& surface, const BrushP& brush);
SurfaceP SurfaceCopy(const SurfaceP& surface);
int TriangleVertex(const SurfaceP& surface, int triangle, int corner);
void UpdateTexCoords(const SurfaceP& surface);
float VertexAlpha(const SurfaceP& surface, int vid);
float VertexBlue(const SurfaceP& surface, int vid);
void VertexColor(const SurfaceP& surface, int vid, float red, float green, float blue, float alpha = 1);
void VertexCoords(const SurfaceP& surface, int vid, float x, float y, float z);
float VertexGreen(const SurfaceP& surface, int vid);
void VertexNormal(const SurfaceP& surface, int vid, float nx, float ny, float nz);
float VertexNX(const SurfaceP& surface, int vid);
float VertexNY(const SurfaceP& surface, int vid);
float VertexNZ(const SurfaceP& surface, int vid);
float VertexRed(const SurfaceP& surface, int vid);
void VertexTexCoords(const SurfaceP& surface, int vid, float u, float v, float w = 0, int coord_set = 0);
float VertexU(const SurfaceP& surface, int vid, int coord_set = 0);
float VertexV(const SurfaceP& surface, int vid, int coord_set = 0);
float VertexW(const SurfaceP& surface, int vid, int coord_set = 0);
float VertexX(const SurfaceP& surface, int vid);
float VertexY(const SurfaceP& surface, int vid);
float VertexZ(const SurfaceP& surface, int vid);
SurfaceP CreateSurface(const MeshP& mesh, const BrushP& brush = nullptr);

// ---- World ----
void AmbientLight(float red, float green, float blue);
void ClearCollisions();
void ClearWorld(int entities = 1, int brushes = 1, int textures = 1);
void Collisions(int src_type, int dest_type, int method, int response);
void RenderWorld();
void UpdateWorld(float anim_speed = 1);
void Wireframe(int enable);

// ---- Textures ----
TextureP TextureCopy(const TextureP& texture);
void FreeTexture(const TextureP& texture);
void PositionTexture(const TextureP& texture, float u, float v);
void RotateTexture(const TextureP& texture, float angle);
void ScaleTexture(const TextureP& texture, float u_scale, float v_scale);
void TextureBlend(const TextureP& texture, int blend);
void TextureCoords(const TextureP& texture, int coords);
void TextureFlags(const TextureP& texture, int flags);
std::string TextureName(const TextureP& texture);
void ClearTextureFilters();
TextureP CreateTexture(int width, int height, int flags = 1, int frames = 1);
TextureP LoadAlphaTexture(const std::string& file, int flags = 1, int mask = 0);
TextureP LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height, int first_frame,
                         int frame_count);
TextureP LoadTexture(const std::string& file, int flags = 1);
void TextureFilter(const std::string& text, int flags);
TextureP LoadMaterial(const std::string& file, int flags, int tile_width, int tile_height, int first_tile,
                      int tile_count);
// Render to texture; a buffer holds the texture's width x height RGBA bytes. DepthBufferToTex
// without a camera copies the current depth buffer.
void BackBufferToTex(const TextureP& texture, int frame = 0);
void BufferToTex(const TextureP& texture, unsigned char* buffer, int frame = 0);
void CameraToTex(const TextureP& texture, const CameraP& camera, int frame = 0);
void DepthBufferToTex(const TextureP& texture, const CameraP& camera = nullptr);
void TexToBuffer(const TextureP& texture, unsigned char* buffer, int frame = 0);

// ---- Brushes and animation keys ----
BrushP BrushCopy(const BrushP& brush);
void BrushAlpha(const BrushP& brush, float alpha);
void BrushBlend(const BrushP& brush, int blend);
void BrushColor(const BrushP& brush, float red, float green, float blue);
void BrushFX(const BrushP& brush, int fx);
void BrushShininess(const BrushP& brush, float shininess);
void BrushTexture(const BrushP& brush, const TextureP& texture, int frame = 0, int index = 0);
void FreeBrush(const BrushP& brush);
TextureP GetBrushTexture(const BrushP& brush, int index = 0);
BrushP CreateBrush(float red = 255, float green = 255, float blue = 255);
BrushP LoadBrush(const std::string& file, int flags = 1, float u_scale = 1, float v_scale = 1);
AnimationKeysP CreateAnimationKeys();

// ---- Picking and maths ----
int EntityVisible(const EntityP& source, const EntityP& dest);
EntityP LinePick(float x, float y, float z, float dx, float dy, float dz, float radius = 0);
EntityP PickedEntity();
float PickedNX();
float PickedNY();
float PickedNZ();
SurfaceP PickedSurface();
float PickedTime();
int PickedTriangle();
float PickedX();
float PickedY();
float PickedZ();
float VectorPitch(float x, float y, float z);
float VectorYaw(float x, float y, float z);
MatrixP CreateMatrix();
QuaternionP CreateQuaternion();

// ---- Shaders ----
void FreeShader(const ShaderP& shader);
void SetFloat(const ShaderP& shader, const std::string& name, float x);
void SetFloat2(const ShaderP& shader, const std::string& name, float x, float y);
void SetFloat3(const ShaderP& shader, const std::string& name, float x, float y, float z);
void SetFloat4(const ShaderP& shader, const std::string& name, float x, float y, float z, float w);
void SetInteger(const ShaderP& shader, const std::string& name, int x);
void SetInteger2(const ShaderP& shader, const std::string& name, int x, int y);
void SetInteger3(const ShaderP& shader, const std::string& name, int x, int y, int z);
void SetInteger4(const ShaderP& shader, const std::string& name, int x, int y, int z, int w);
void ShaderMaterial(const ShaderP& shader, const TextureP& material, const std::string& name, int slot);
TextureP ShaderTexture(const ShaderP& shader, const TextureP& texture, const std::string& name, int slot);
// The Use commands keep what they are given and read it at every draw. The variables behind the
// addresses are the caller's own, and nothing tells the engine when they go: the caller keeps each
// alive for as long as the shader draws. A surface is the engine's: freeing it drops the binding.
// Caller's variable: keep *x alive while the shader draws.
void UseFloat(const ShaderP& shader, const std::string& name, float* x);
// Caller's variables: keep *x and *y alive while the shader draws.
void UseFloat2(const ShaderP& shader, const std::string& name, float* x, float* y);
// Caller's variables: keep *x to *z alive while the shader draws.
void UseFloat3(const ShaderP& shader, const std::string& name, float* x, float* y, float* z);
// Caller's variables: keep *x to *w alive while the shader draws.
void UseFloat4(const ShaderP& shader, const std::string& name, float* x, float* y, float* z, float* w);
// Caller's variable: keep *x alive while the shader draws.
void UseInteger(const ShaderP& shader, const std::string& name, int* x);
// Caller's variables: keep *x and *y alive while the shader draws.
void UseInteger2(const ShaderP& shader, const std::string& name, int* x, int* y);
// Caller's variables: keep *x to *z alive while the shader draws.
void UseInteger3(const ShaderP& shader, const std::string& name, int* x, int* y, int* z);
// Caller's variables: keep *x to *w alive while the shader draws.
void UseInteger4(const ShaderP& shader, const std::string& name, int* x, int* y, int* z, int* w);
void UseMatrix(const ShaderP& shader, const std::string& name, int mode);
// The engine's surface: freeing it (or the mesh that holds it) drops this binding.
void UseSurface(const ShaderP& shader, const std::string& name, const SurfaceP& surface, int array_number);
ShaderP CreateShader(const std::string& name, const std::string& vertex_source, const std::string& fragment_source);
ShaderP LoadShader(const std::string& name, const std::string& vertex_file, const std::string& fragment_file);

// ---- Stencils ----
void FreeStencil(const StencilP& stencil);
void StencilAlpha(const StencilP& stencil, float alpha);
void StencilClsColor(const StencilP& stencil, float red, float green, float blue);
void StencilClsMode(const StencilP& stencil, int clear_color, int clear_depth);
void StencilMesh(const StencilP& stencil, const MeshP& mesh, int mode = 1);
void StencilMode(const StencilP& stencil, int mode, int offset = 1);
StencilP CreateStencil();

// ---- Stencil shadows ----
void FreeShadow(const ShadowP& shadow);
// A static shadow builds its volume once (until ResetShadow).
ShadowP CreateShadow(const MeshP& mesh, int static_shadow = 0);

// ---- Commands that call the command layer themselves ----
void AmbientShader(const ShaderP& shader);
int Animating(const EntityP& entity);
int AnimSeq(const EntityP& entity);
void BrushGLBlend(const BrushP& brush, int source_factor, int dest_factor);
void BrushGLColor(const BrushP& brush, float red, float green, float blue, float alpha = 1);
void MeshCullRadius(const EntityP& entity, float radius);
float ProjectedX();
float ProjectedY();
float ProjectedZ();
void SetCubeFace(const TextureP& texture, int face);
void SetCubeMode(const TextureP& texture, int mode);
void ShadeEntity(const EntityP& entity, const ShaderP& shader);
void ShadeMesh(const MeshP& mesh, const ShaderP& shader);
void ShadeSurface(const SurfaceP& surface, const ShaderP& shader);
void TextureGLTexEnv(const TextureP& texture, int target, int pname, int param);
int TextureHeight(const TextureP& texture);
int TextureWidth(const TextureP& texture);
// No object turns the stencil test off.
void UseStencil(const StencilP& stencil);
// The shadow's volume is built again at the next shadow pass.
void ResetShadow(const ShadowP& shadow);
// Colour and opacity of the shadows, 0 to 255 each.
void ShadowColor(float red, float green, float blue, float alpha);

// ---- Actions, constraints, rigid bodies, particles (api_special.cpp) ----
// The action makers hand the entity's new engine action back as its wrapper (the one it has, or
// a new one); no object as the entity makes no action.
ActionP ActionMoveBy(const EntityP& entity, float x, float y, float z, float rate);
ActionP ActionTurnBy(const EntityP& entity, float pitch, float yaw, float roll, float rate);
ActionP ActionVector(const EntityP& entity, float x, float y, float z);
ActionP ActionMoveTo(const EntityP& entity, float x, float y, float z, float rate);
ActionP ActionTurnTo(const EntityP& entity, float pitch, float yaw, float roll, float rate);
ActionP ActionScaleTo(const EntityP& entity, float x, float y, float z, float rate);
ActionP ActionFadeTo(const EntityP& entity, float alpha, float rate);
ActionP ActionTintTo(const EntityP& entity, float red, float green, float blue, float rate);
ActionP ActionTrackByPoint(const EntityP& entity, const EntityP& target, float x, float y, float z, float rate);
ActionP ActionTrackByDistance(const EntityP& entity, const EntityP& target, float distance, float rate);
ActionP ActionNewtonian(const EntityP& entity, float rate);
void AppendAction(const ActionP& action, const ActionP& other);
void EndAction(const ActionP& action);
void FreeAction(const ActionP& action);
ConstraintP CreateConstraint(const EntityP& a, const EntityP& b, float length);
RigidBodyP CreateRigidBody(const EntityP& body, const EntityP& point1, const EntityP& point2, const EntityP& point3,
                           const EntityP& point4);
EmitterP CreateParticleEmitter(const EntityP& particle, const EntityP& parent = nullptr);
void EmitterVector(const EmitterP& emitter, float x, float y, float z);
void EmitterRate(const EmitterP& emitter, float rate);
void EmitterParticleLife(const EmitterP& emitter, int frames);
void EmitterParticleFunction(const EmitterP& emitter, TParticleEmitter::ParticleFunction function);
void EmitterParticleSpeed(const EmitterP& emitter, float speed);
void EmitterVariance(const EmitterP& emitter, float variance);
// The particle-batch settings of the batch the sprite's particle key selects (made when none):
// sprites sharing texture, blend and order share one batch.
void ParticleColor(const SpriteP& sprite, float red, float green, float blue, float alpha);
void ParticleVector(const SpriteP& sprite, float x, float y, float z);
void ParticleTrail(const SpriteP& sprite, int length);

// ---- Terrains and special meshes (api_special.cpp) ----
TerrainP CreateTerrain(int grid_size, const EntityP& parent = nullptr);
TerrainP LoadTerrain(const std::string& file, const EntityP& parent = nullptr);
void ModifyTerrain(const TerrainP& terrain, int x, int z, float height);
float TerrainHeight(const TerrainP& terrain, int x, int z);
float TerrainX(const TerrainP& terrain, float x, float y, float z);
float TerrainY(const TerrainP& terrain, float x, float y, float z);
float TerrainZ(const TerrainP& terrain, float x, float y, float z);
GeosphereP CreateGeosphere(int size, const EntityP& parent = nullptr);
GeosphereP LoadGeosphere(const std::string& file, const EntityP& parent = nullptr);
void ModifyGeosphere(const GeosphereP& geosphere, int x, int z, float height);
void GeosphereHeight(const GeosphereP& geosphere, float height);
FluidP CreateFluid();
// The field is the caller's width x height x depth floats, which the caller keeps alive.
void FluidArray(const FluidP& fluid, float* data, int width, int height, int depth);
void FluidFunction(const FluidP& fluid, TFluid::FieldFunction function);
void FluidThreshold(const FluidP& fluid, float threshold);
BlobP CreateBlob(const FluidP& fluid, float charge, const EntityP& parent = nullptr);
VoxelSpriteP CreateVoxelSprite(int slices, const EntityP& parent = nullptr);
void VoxelSpriteMaterial(const VoxelSpriteP& sprite, const TextureP& material);
OcTreeP CreateOcTree(float width, float height, float depth, const EntityP& parent = nullptr);
void OctreeBlock(const OcTreeP& octree, const MeshP& mesh, int level, float x, float y, float z, float near,
                 float far);
void OctreeMesh(const OcTreeP& octree, const MeshP& mesh, int level, float x, float y, float z, float near,
                float far);

}  // namespace api
