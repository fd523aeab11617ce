// The list of every command function, one X-macro row per command:
//
//   X(name, result, (parameters), group)
//
// group is the area the command belongs to and the file that defines it: entity
// (entity_commands.cpp), mesh (meshes, sprites, surfaces, brushes, textures: mesh_commands.cpp),
// world (graphics, world, cameras, lights, picking, shaders: world_commands.cpp) and special
// (actions, particles, terrains, special meshes: special_commands.cpp).
//
// commands.h declares every row; a test walks the rows against the checked-in name lists of
// tests/commands/names. A command whose engine side does not stand yet is on no row: it waits on
// the pending list (pending.h) until it is defined, and a name must never be on both.
//
// Boundary types: engine objects as typed pointers (0 for none), ints and floats 32-bit, booleans
// as int of which only the low byte counts, text in as a non-null const char*, text out as a
// const char* valid until the next command call.
#pragma once

// ---- Entities: hierarchy, names, placement, appearance, animation, collision ----

#define COMMANDS_ENTITY(X)                                                                       \
  X(CreatePivot, Pivot*, (Entity* parent), entity)                                               \
  X(CopyEntity, Entity*, (Entity* ent, Entity* parent), entity)                                  \
  X(FreeEntity, void, (Entity* ent), entity)                                                     \
  X(EntityParent, void, (Entity* ent, Entity* parent, int global), entity)                       \
  X(GetParent, Entity*, (Entity* ent), entity)                                                   \
  X(CountChildren, int, (Entity* ent), entity)                                                   \
  X(GetChild, Entity*, (Entity* ent, int index), entity)                                         \
  X(FindChild, Entity*, (Entity* ent, const char* name), entity)                                 \
  X(NameEntity, void, (Entity* ent, const char* name), entity)                                   \
  X(EntityName, const char*, (Entity* ent), entity)                                              \
  X(EntityClass, const char*, (Entity* ent), entity)                                             \
  X(PositionEntity, void, (Entity* ent, float x, float y, float z, int global), entity)          \
  X(MoveEntity, void, (Entity* ent, float x, float y, float z), entity)                          \
  X(TranslateEntity, void, (Entity* ent, float x, float y, float z, int global), entity)         \
  X(RotateEntity, void, (Entity* ent, float pitch, float yaw, float roll, int global), entity)   \
  X(TurnEntity, void, (Entity* ent, float pitch, float yaw, float roll, int global), entity)     \
  X(PointEntity, void, (Entity* ent, Entity* target, float roll), entity)                        \
  X(ScaleEntity, void, (Entity* ent, float x, float y, float z, int global), entity)             \
  X(EntityX, float, (Entity* ent, int global), entity)                                           \
  X(EntityY, float, (Entity* ent, int global), entity)                                           \
  X(EntityZ, float, (Entity* ent, int global), entity)                                           \
  X(EntityPitch, float, (Entity* ent, int global), entity)                                       \
  X(EntityYaw, float, (Entity* ent, int global), entity)                                         \
  X(EntityRoll, float, (Entity* ent, int global), entity)                                        \
  X(EntityScaleX, float, (Entity* ent, int global), entity)                                      \
  X(EntityScaleY, float, (Entity* ent, int global), entity)                                      \
  X(EntityScaleZ, float, (Entity* ent, int global), entity)                                      \
  X(EntityDistance, float, (Entity* ent, Entity* other), entity)                                 \
  X(DeltaYaw, float, (Entity* ent, Entity* other), entity)                                       \
  X(DeltaPitch, float, (Entity* ent, Entity* other), entity)                                     \
  X(TFormPoint, void, (float x, float y, float z, Entity* source, Entity* dest), entity)          \
  X(TFormVector, void, (float x, float y, float z, Entity* source, Entity* dest), entity)        \
  X(TFormNormal, void, (float x, float y, float z, Entity* source, Entity* dest), entity)        \
  X(TFormedX, float, (), entity)                                                                 \
  X(TFormedY, float, (), entity)                                                                 \
  X(TFormedZ, float, (), entity)                                                                 \
  X(ShowEntity, void, (Entity* ent), entity)                                                     \
  X(HideEntity, void, (Entity* ent), entity)                                                     \
  X(EntityOrder, void, (Entity* ent, int order), entity)                                         \
  X(EntityAlpha, void, (Entity* ent, float alpha), entity)                                       \
  X(EntityColor, void, (Entity* ent, float red, float green, float blue), entity)                \
  X(EntityShininess, void, (Entity* ent, float shininess), entity)                               \
  X(EntityBlend, void, (Entity* ent, int blend), entity)                                         \
  X(EntityFX, void, (Entity* ent, int fx), entity)                                               \
  X(EntityTexture, void, (Entity* ent, Texture* texture, int frame, int index), entity)          \
  X(PaintEntity, void, (Entity* ent, Brush* brush), entity)                                      \
  X(GetEntityBrush, Brush*, (Entity* ent), entity)                                               \
  X(Animate, void, (Entity* ent, int mode, float speed, int seq, int trans), entity)             \
  X(Animating, int, (Entity* ent), entity)                                                       \
  X(AnimLength, int, (Entity* ent), entity)                                                      \
  X(AnimSeq, int, (Entity* ent), entity)                                                         \
  X(AnimTime, float, (Entity* ent), entity)                                                      \
  X(SetAnimTime, void, (Entity* ent, float time, int seq), entity)                               \
  X(AddAnimSeq, int, (Entity* ent, int length), entity)                                          \
  X(ExtractAnimSeq, int, (Entity* ent, int first_frame, int last_frame, int seq), entity)        \
  X(LoadAnimSeq, int, (Entity* ent, const char* file), entity)                                   \
  X(SetAnimKey, void, (Entity* ent, float frame, int pos_key, int rot_key, int scale_key),       \
    entity)                                                                                      \
  X(EntityType, void, (Entity* ent, int type, int recursive), entity)                            \
  X(GetEntityType, int, (Entity* ent), entity)                                                   \
  X(EntityRadius, void, (Entity* ent, float radius_x, float radius_y), entity)                   \
  X(EntityBox, void,                                                                             \
    (Entity* ent, float x, float y, float z, float width, float height, float depth), entity)    \
  X(ResetEntity, void, (Entity* ent), entity)                                                    \
  X(EntityPickMode, void, (Entity* ent, int mode, int obscurer), entity)                         \
  X(EntityCollided, Entity*, (Entity* ent, int type), entity)                                    \
  X(CountCollisions, int, (Entity* ent), entity)                                                 \
  X(CollisionX, float, (Entity* ent, int index), entity)                                         \
  X(CollisionY, float, (Entity* ent, int index), entity)                                         \
  X(CollisionZ, float, (Entity* ent, int index), entity)                                         \
  X(CollisionNX, float, (Entity* ent, int index), entity)                                        \
  X(CollisionNY, float, (Entity* ent, int index), entity)                                        \
  X(CollisionNZ, float, (Entity* ent, int index), entity)                                        \
  X(CollisionTime, float, (Entity* ent, int index), entity)                                      \
  X(CollisionEntity, Entity*, (Entity* ent, int index), entity)                                  \
  X(CollisionSurface, Surface*, (Entity* ent, int index), entity)                                \
  X(CollisionTriangle, int, (Entity* ent, int index), entity)

// ---- Meshes, sprites, surfaces, brushes and textures ----

#define COMMANDS_MESH(X)                                                                         \
  X(CreateMesh, Mesh*, (Entity* parent), mesh)                                                   \
  X(CreateCube, Mesh*, (Entity* parent), mesh)                                                   \
  X(CreateSphere, Mesh*, (int segments, Entity* parent), mesh)                                   \
  X(CreateCylinder, Mesh*, (int segments, int solid, Entity* parent), mesh)                      \
  X(CreateCone, Mesh*, (int segments, int solid, Entity* parent), mesh)                          \
  X(CreateQuad, Mesh*, (Entity* parent), mesh)                                                   \
  X(CreatePlane, Mesh*, (int divisions, Entity* parent), mesh)                                   \
  X(LoadMesh, Mesh*, (const char* file, Entity* parent), mesh)                                   \
  X(LoadAnimMesh, Mesh*, (const char* file, Entity* parent), mesh)                               \
  X(CopyMesh, Mesh*, (Mesh* mesh, Entity* parent), mesh)                                         \
  X(RepeatMesh, Mesh*, (Mesh* mesh, Entity* parent), mesh)                                       \
  X(AddMesh, void, (Mesh* mesh, Mesh* target), mesh)                                             \
  X(FlipMesh, void, (Mesh* mesh), mesh)                                                          \
  X(PaintMesh, void, (Mesh* mesh, Brush* brush), mesh)                                           \
  X(FitMesh, void,                                                                               \
    (Mesh* mesh, float x, float y, float z, float width, float height, float depth,              \
     int uniform),                                                                               \
    mesh)                                                                                        \
  X(ScaleMesh, void, (Mesh* mesh, float x, float y, float z), mesh)                              \
  X(RotateMesh, void, (Mesh* mesh, float pitch, float yaw, float roll), mesh)                    \
  X(PositionMesh, void, (Mesh* mesh, float x, float y, float z), mesh)                           \
  X(UpdateNormals, void, (Mesh* mesh), mesh)                                                     \
  X(MeshWidth, float, (Mesh* mesh), mesh)                                                        \
  X(MeshHeight, float, (Mesh* mesh), mesh)                                                       \
  X(MeshDepth, float, (Mesh* mesh), mesh)                                                        \
  X(CountSurfaces, int, (Mesh* mesh), mesh)                                                      \
  X(GetSurface, Surface*, (Mesh* mesh, int index), mesh)                                         \
  X(CreateSurface, Surface*, (Mesh* mesh, Brush* brush), mesh)                                   \
  X(SkinMesh, void,                                                                              \
    (Mesh* mesh, int surf_no, int vid, int bone1, float weight1, int bone2, float weight2,       \
     int bone3, float weight3, int bone4, float weight4),                                        \
    mesh)                                                                                        \
  X(MeshesIntersect, int, (Mesh* mesh, Mesh* other), mesh)                                       \
  X(CreateBone, Bone*, (Mesh* mesh, Entity* parent), mesh)                                       \
  X(MeshCullRadius, void, (Entity* ent, float radius), mesh)                                     \
  X(CreateSprite, Sprite*, (Entity* parent), mesh)                                               \
  X(LoadSprite, Sprite*, (const char* file, int flags, Entity* parent), mesh)                    \
  X(RotateSprite, void, (Sprite* sprite, float angle), mesh)                                     \
  X(ScaleSprite, void, (Sprite* sprite, float x_scale, float y_scale), mesh)                     \
  X(HandleSprite, void, (Sprite* sprite, float x, float y), mesh)                                \
  X(SpriteViewMode, void, (Sprite* sprite, int mode), mesh)                                      \
  X(SpriteRenderMode, void, (Sprite* sprite, int mode), mesh)                                    \
  X(AddVertex, int, (Surface* surf, float x, float y, float z, float u, float v, float w), mesh) \
  X(AddTriangle, int, (Surface* surf, int v0, int v1, int v2), mesh)                             \
  X(ClearSurface, void, (Surface* surf, int clear_verts, int clear_tris), mesh)                  \
  X(CountVertices, int, (Surface* surf), mesh)                                                   \
  X(CountTriangles, int, (Surface* surf), mesh)                                                  \
  X(VertexCoords, void, (Surface* surf, int vid, float x, float y, float z), mesh)               \
  X(VertexNormal, void, (Surface* surf, int vid, float nx, float ny, float nz), mesh)            \
  X(VertexColor, void,                                                                           \
    (Surface* surf, int vid, float red, float green, float blue, float alpha), mesh)             \
  X(VertexTexCoords, void,                                                                       \
    (Surface* surf, int vid, float u, float v, float w, int coord_set), mesh)                    \
  X(VertexX, float, (Surface* surf, int vid), mesh)                                              \
  X(VertexY, float, (Surface* surf, int vid), mesh)                                              \
  X(VertexZ, float, (Surface* surf, int vid), mesh)                                              \
  X(VertexNX, float, (Surface* surf, int vid), mesh)                                             \
  X(VertexNY, float, (Surface* surf, int vid), mesh)                                             \
  X(VertexNZ, float, (Surface* surf, int vid), mesh)                                             \
  X(VertexRed, float, (Surface* surf, int vid), mesh)                                            \
  X(VertexGreen, float, (Surface* surf, int vid), mesh)                                          \
  X(VertexBlue, float, (Surface* surf, int vid), mesh)                                           \
  X(VertexAlpha, float, (Surface* surf, int vid), mesh)                                          \
  X(VertexU, float, (Surface* surf, int vid, int coord_set), mesh)                               \
  X(VertexV, float, (Surface* surf, int vid, int coord_set), mesh)                               \
  X(VertexW, float, (Surface* surf, int vid, int coord_set), mesh)                               \
  X(TriangleVertex, int, (Surface* surf, int tri, int corner), mesh)                             \
  X(PaintSurface, void, (Surface* surf, Brush* brush), mesh)                                     \
  X(GetSurfaceBrush, Brush*, (Surface* surf), mesh)                                              \
  X(UpdateTexCoords, void, (Surface* surf), mesh)                                                \
  X(FreeSurface, void, (Surface* surf), mesh)                                                    \
  X(CreateBrush, Brush*, (float red, float green, float blue), mesh)                             \
  X(LoadBrush, Brush*, (const char* file, int flags, float u_scale, float v_scale), mesh)        \
  X(FreeBrush, void, (Brush* brush), mesh)                                                       \
  X(BrushColor, void, (Brush* brush, float red, float green, float blue), mesh)                  \
  X(BrushAlpha, void, (Brush* brush, float alpha), mesh)                                         \
  X(BrushShininess, void, (Brush* brush, float shininess), mesh)                                 \
  X(BrushBlend, void, (Brush* brush, int blend), mesh)                                           \
  X(BrushFX, void, (Brush* brush, int fx), mesh)                                                 \
  X(BrushTexture, void, (Brush* brush, Texture* texture, int frame, int index), mesh)            \
  X(GetBrushTexture, Texture*, (Brush* brush, int index), mesh)                                  \
  X(BrushGLColor, void, (Brush* brush, float red, float green, float blue, float alpha), mesh)   \
  X(BrushGLBlend, void, (Brush* brush, int source_factor, int dest_factor), mesh)                \
  X(CreateTexture, Texture*, (int width, int height, int flags, int frames), mesh)               \
  X(LoadTexture, Texture*, (const char* file, int flags), mesh)                                  \
  X(LoadAnimTexture, Texture*,                                                                   \
    (const char* file, int flags, int frame_width, int frame_height, int first_frame,            \
     int frame_count),                                                                           \
    mesh)                                                                                        \
  X(LoadMaterial, Texture*,                                                                      \
    (const char* file, int flags, int tile_width, int tile_height, int first_tile,               \
     int tile_count),                                                                            \
    mesh)                                                                                        \
  X(FreeTexture, void, (Texture* tex), mesh)                                                     \
  X(TextureBlend, void, (Texture* tex, int blend), mesh)                                         \
  X(TextureCoords, void, (Texture* tex, int coord_set), mesh)                                    \
  X(ScaleTexture, void, (Texture* tex, float u_scale, float v_scale), mesh)                      \
  X(PositionTexture, void, (Texture* tex, float u, float v), mesh)                               \
  X(RotateTexture, void, (Texture* tex, float angle), mesh)                                      \
  X(TextureName, const char*, (Texture* tex), mesh)                                              \
  X(TextureWidth, int, (Texture* tex), mesh)                                                     \
  X(TextureHeight, int, (Texture* tex), mesh)                                                    \
  X(TextureFlags, void, (Texture* tex, int flags), mesh)                                         \
  X(TextureFilter, void, (const char* text, int flags), mesh)                                    \
  X(ClearTextureFilters, void, (), mesh)                                                         \
  X(SetCubeFace, void, (Texture* tex, int face), mesh)                                           \
  X(SetCubeMode, void, (Texture* tex, int mode), mesh)                                           \
  X(TextureGLTexEnv, void, (Texture* tex, int target, int pname, int param), mesh)             \
  X(BufferToTex, void, (Texture* tex, unsigned char* buffer, int frame), mesh)                   \
  X(BackBufferToTex, void, (Texture* tex, int frame), mesh)                                      \
  X(CameraToTex, void, (Texture* tex, Camera* cam, int frame), mesh)                             \
  X(TexToBuffer, void, (Texture* tex, unsigned char* buffer, int frame), mesh)                   \
  X(DepthBufferToTex, void, (Texture* tex, Camera* cam), mesh)                                  \
  X(MeshCSG, Mesh*, (Mesh* mesh, Mesh* other, int method), mesh)

// ---- Graphics, world, cameras, lights, picking and shaders ----

#define COMMANDS_WORLD(X)                                                                        \
  X(Graphics3D, void, (int width, int height, int depth, int mode, int rate), world)             \
  X(Wireframe, void, (int enable), world)                                                        \
  X(AmbientLight, void, (float red, float green, float blue), world)                             \
  X(ClearWorld, void, (int entities, int brushes, int textures), world)                          \
  X(Collisions, void, (int src_type, int dest_type, int method, int response), world)           \
  X(ClearCollisions, void, (), world)                                                            \
  X(UpdateWorld, void, (float anim_speed), world)                                                \
  X(RenderWorld, void, (), world)                                                                \
  X(CreateCamera, Camera*, (Entity* parent), world)                                              \
  X(CameraViewport, void, (Camera* cam, int x, int y, int width, int height), world)             \
  X(CameraClsColor, void, (Camera* cam, float red, float green, float blue), world)              \
  X(CameraClsMode, void, (Camera* cam, int clear_color, int clear_depth), world)                 \
  X(CameraRange, void, (Camera* cam, float near_range, float far_range), world)                  \
  X(CameraZoom, void, (Camera* cam, float zoom), world)                                          \
  X(CameraProjMode, void, (Camera* cam, int mode), world)                                        \
  X(CameraFogMode, void, (Camera* cam, int mode), world)                                         \
  X(CameraFogColor, void, (Camera* cam, float red, float green, float blue), world)              \
  X(CameraFogRange, void, (Camera* cam, float near_range, float far_range), world)               \
  X(CameraProject, void, (Camera* cam, float x, float y, float z), world)                        \
  X(ProjectedX, float, (), world)                                                                \
  X(ProjectedY, float, (), world)                                                                \
  X(ProjectedZ, float, (), world)                                                                \
  X(EntityInView, int, (Entity* ent, Camera* cam), world)                                        \
  X(CreateLight, Light*, (int type, Entity* parent), world)                                      \
  X(LightColor, void, (Light* light, float red, float green, float blue), world)                 \
  X(LightRange, void, (Light* light, float range), world)                                        \
  X(LightConeAngles, void, (Light* light, float inner, float outer), world)                      \
  X(CameraPick, Entity*, (Camera* cam, float x, float y), world)                                 \
  X(EntityPick, Entity*, (Entity* ent, float range), world)                                      \
  X(LinePick, Entity*,                                                                           \
    (float x, float y, float z, float dx, float dy, float dz, float radius), world)              \
  X(EntityVisible, int, (Entity* source, Entity* dest), world)                                   \
  X(PickedX, float, (), world)                                                                   \
  X(PickedY, float, (), world)                                                                   \
  X(PickedZ, float, (), world)                                                                   \
  X(PickedNX, float, (), world)                                                                  \
  X(PickedNY, float, (), world)                                                                  \
  X(PickedNZ, float, (), world)                                                                  \
  X(PickedTime, float, (), world)                                                                \
  X(PickedEntity, Entity*, (), world)                                                            \
  X(PickedSurface, Surface*, (), world)                                                          \
  X(PickedTriangle, int, (), world)                                                              \
  X(VectorYaw, float, (float x, float y, float z), world)                                        \
  X(VectorPitch, float, (float x, float y, float z), world)                                      \
  X(LoadShader, Shader*, (const char* name, const char* vertex_file, const char* fragment_file), \
    world)                                                                                       \
  X(CreateShader, Shader*,                                                                       \
    (const char* name, const char* vertex_source, const char* fragment_source), world)           \
  X(FreeShader, void, (Shader* shader), world)                                                   \
  X(ShadeSurface, void, (Surface* surf, Shader* shader), world)                                  \
  X(ShadeMesh, void, (Mesh* mesh, Shader* shader), world)                                        \
  X(ShadeEntity, void, (Entity* ent, Shader* shader), world)                                     \
  X(AmbientShader, void, (Shader* shader), world)                                                \
  X(ShaderTexture, Texture*, (Shader* shader, Texture* tex, const char* name, int slot), world)  \
  X(ShaderMaterial, void, (Shader* shader, Texture* material, const char* name, int slot),       \
    world)                                                                                       \
  X(SetFloat, void, (Shader* shader, const char* name, float x), world)                          \
  X(SetFloat2, void, (Shader* shader, const char* name, float x, float y), world)                \
  X(SetFloat3, void, (Shader* shader, const char* name, float x, float y, float z), world)       \
  X(SetFloat4, void, (Shader* shader, const char* name, float x, float y, float z, float w),     \
    world)                                                                                       \
  X(SetInteger, void, (Shader* shader, const char* name, int x), world)                          \
  X(SetInteger2, void, (Shader* shader, const char* name, int x, int y), world)                  \
  X(SetInteger3, void, (Shader* shader, const char* name, int x, int y, int z), world)           \
  X(SetInteger4, void, (Shader* shader, const char* name, int x, int y, int z, int w), world)    \
  X(UseFloat, void, (Shader* shader, const char* name, float* x), world)                         \
  X(UseFloat2, void, (Shader* shader, const char* name, float* x, float* y), world)              \
  X(UseFloat3, void, (Shader* shader, const char* name, float* x, float* y, float* z), world)    \
  X(UseFloat4, void,                                                                             \
    (Shader* shader, const char* name, float* x, float* y, float* z, float* w), world)           \
  X(UseInteger, void, (Shader* shader, const char* name, int* x), world)                         \
  X(UseInteger2, void, (Shader* shader, const char* name, int* x, int* y), world)                \
  X(UseInteger3, void, (Shader* shader, const char* name, int* x, int* y, int* z), world)        \
  X(UseInteger4, void, (Shader* shader, const char* name, int* x, int* y, int* z, int* w),       \
    world)                                                                                       \
  X(UseSurface, void, (Shader* shader, const char* name, Surface* surf, int set), world)         \
  X(UseMatrix, void, (Shader* shader, const char* name, int mode), world)                        \
  X(CreateStencil, Stencil*, (), world)                                                          \
  X(FreeStencil, void, (Stencil* stencil), world)                                                \
  X(StencilMesh, void, (Stencil* stencil, Mesh* mesh, int mode), world)                          \
  X(StencilClsColor, void, (Stencil* stencil, float red, float green, float blue), world)        \
  X(StencilClsMode, void, (Stencil* stencil, int clear_color, int clear_depth), world)           \
  X(StencilAlpha, void, (Stencil* stencil, float alpha), world)                                  \
  X(StencilMode, void, (Stencil* stencil, int mode, int offset), world)                          \
  X(UseStencil, void, (Stencil* stencil), world)                                                 \
  X(CreateShadow, ShadowObject*, (Mesh* mesh, int static_shadow), world)                         \
  X(FreeShadow, void, (ShadowObject* shadow), world)                                             \
  X(ResetShadow, void, (ShadowObject* shadow), world)

// Actions, physics, octrees, particle emitters, particle batches, height-map terrains,
// geospheres, iso-surfaces and voxel sprites.
#define COMMANDS_SPECIAL(X)                                                                        \
  X(ActionMoveBy, Action*, (Entity* ent, float x, float y, float z, float rate), special)          \
  X(ActionTurnBy, Action*,                                                                         \
    (Entity* ent, float pitch, float yaw, float roll, float rate), special)                        \
  X(ActionVector, Action*, (Entity* ent, float x, float y, float z), special)                      \
  X(ActionMoveTo, Action*, (Entity* ent, float x, float y, float z, float rate), special)          \
  X(ActionTurnTo, Action*,                                                                         \
    (Entity* ent, float pitch, float yaw, float roll, float rate), special)                        \
  X(ActionScaleTo, Action*, (Entity* ent, float x, float y, float z, float rate), special)         \
  X(ActionFadeTo, Action*, (Entity* ent, float alpha, float rate), special)                        \
  X(ActionTintTo, Action*,                                                                         \
    (Entity* ent, float red, float green, float blue, float rate), special)                        \
  X(ActionTrackByPoint, Action*,                                                                   \
    (Entity* ent, Entity* target, float x, float y, float z, float rate), special)                 \
  X(ActionTrackByDistance, Action*,                                                                \
    (Entity* ent, Entity* target, float distance, float rate), special)                            \
  X(ActionNewtonian, Action*, (Entity* ent, float rate), special)                                  \
  X(AppendAction, void, (Action* action, Action* next), special)                                   \
  X(FreeAction, void, (Action* action), special)                                                   \
  X(EndAction, void, (Action* action), special)                                                    \
  X(CreateConstraint, Constraint*, (Entity* ent, Entity* other, float length), special)            \
  X(FreeConstraint, void, (Constraint* constraint), special)                                       \
  X(CreateRigidBody, RigidBody*,                                                                   \
    (Entity* body, Entity* point1, Entity* point2, Entity* point3, Entity* point4), special)       \
  X(FreeRigidBody, void, (RigidBody* body), special)                                               \
  X(CreateOcTree, OcTree*, (float width, float height, float depth, Entity* parent), special)       \
  X(OctreeBlock, void,                                                                             \
    (OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near, float far),     \
    special)                                                                                       \
  X(OctreeMesh, void,                                                                              \
    (OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near, float far),     \
    special)                                                                                       \
  X(CreateParticleEmitter, ParticleEmitter*, (Entity* particle, Entity* parent), special)          \
  X(EmitterVector, void, (ParticleEmitter* emitter, float x, float y, float z), special)           \
  X(EmitterRate, void, (ParticleEmitter* emitter, float rate), special)                            \
  X(EmitterParticleLife, void, (ParticleEmitter* emitter, int life), special)                      \
  X(EmitterParticleSpeed, void, (ParticleEmitter* emitter, float speed), special)                  \
  X(EmitterVariance, void, (ParticleEmitter* emitter, float variance), special)                    \
  X(EmitterParticleFunction, void,                                                                 \
    (ParticleEmitter* emitter, ParticleEmitter::ParticleFunction function), special)               \
  X(ParticleColor, void,                                                                           \
    (Sprite* sprite, float red, float green, float blue, float alpha), special)                    \
  X(ParticleTrail, void, (Sprite* sprite, int length), special)                                    \
  X(ParticleVector, void, (Sprite* sprite, float x, float y, float z), special)                    \
  X(CreateTerrain, Terrain*, (int size, Entity* parent), special)                                  \
  X(LoadTerrain, Terrain*, (const char* file, Entity* parent), special)                            \
  X(ModifyTerrain, void, (Terrain* terrain, int x, int z, float height), special)                  \
  X(TerrainHeight, float, (Terrain* terrain, int x, int z), special)                               \
  X(TerrainX, float, (Terrain* terrain, float x, float y, float z), special)                       \
  X(TerrainY, float, (Terrain* terrain, float x, float y, float z), special)                       \
  X(TerrainZ, float, (Terrain* terrain, float x, float y, float z), special)                       \
  X(CreateGeosphere, Geosphere*, (int size, Entity* parent), special)                              \
  X(LoadGeosphere, Geosphere*, (const char* file, Entity* parent), special)                        \
  X(ModifyGeosphere, void, (Geosphere* geo, int x, int z, float height), special)                  \
  X(GeosphereHeight, void, (Geosphere* geo, float height), special)                                \
  X(CreateFluid, Fluid*, (), special)                                                              \
  X(FluidArray, void, (Fluid* fluid, float* data, int width, int height, int depth), special)      \
  X(FluidFunction, void, (Fluid* fluid, Fluid::FieldFunction function), special)                   \
  X(FluidThreshold, void, (Fluid* fluid, float threshold), special)                                \
  X(CreateBlob, Blob*, (Fluid* fluid, float charge, Entity* parent), special)                      \
  X(CreateVoxelSprite, VoxelSprite*, (int slices, Entity* parent), special)                        \
  X(VoxelSpriteMaterial, void, (VoxelSprite* sprite, Texture* material), special)

// Expands the four group lists in a fixed order (entity, mesh, world, special) with the same X for
// each, so one expansion visits the rows of all four in that order; a group macro can still be
// expanded alone to cover only its own rows. Each row's parameters sit in one pair of parentheses,
// so their commas never split macro arguments and X always receives four. For example, with X(n,
// r, p, g) defined as r n p;, the first row becomes Pivot* CreatePivot (Entity* parent);.
#define COMMAND_LIST(X) \
  COMMANDS_ENTITY(X)    \
  COMMANDS_MESH(X)      \
  COMMANDS_WORLD(X)     \
  COMMANDS_SPECIAL(X)
