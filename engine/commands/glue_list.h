// The glue functions of the command layer, one row each: X(name, result, parameters). A glue
// function serves one wrapper method that is no plain command: most forward to one engine
// operation, a few (the *Update and *Render rows) go through the object's virtual operation, and
// the rows under "with logic" do work of their own (glue.cpp). glue.h declares them from this
// list (and the matrix glue from matrix_glue_list.h); the name-table test walks both lists.
//
// Functions whose engine operation does not stand yet wait on the pending list (pending.h,
// PENDING_GLUE) and are declared nowhere until it lands.
#pragma once

// Each row is X(name, result, parameters), with the parameter list in parentheses so its commas
// stay inside one macro argument; glue.h expands a row to the declaration result name parameters,
// and glue.cpp must define a function with the same signature. Section labels are block comments
// because every line ends in a backslash splice, and a line comment would swallow the rows after
// it. The last row has no backslash, which ends the macro, so a row appended after it needs the
// backslash added first. Every class named in a row must be declared before the list is expanded.
#define COMMANDS_GLUE_FUNCTIONS(X)                                                                      \
  /* ---- Animation ---- */                                                                           \
  X(AnimateMesh, void, (Mesh * mesh, float time, int first, int last))                                 \
  X(AnimateMesh2, void, (Mesh * mesh, float time, int first, int last))                                \
  X(AnimateMesh3, void, (Mesh * mesh))                                                                 \
  X(VertexDeform, void, (Mesh * mesh))                                                                 \
  /* ---- Brushes ---- */                                                                             \
  X(BrushCopy, Brush*, (Brush * brush))                                                                \
  X(CompareBrushes, int, (Brush * brush, Brush* other))                                                \
  /* ---- Cameras ---- */                                                                             \
  X(ExtractFrustum, void, (Camera * camera))                                                           \
  X(EntityInFrustum, float, (Camera * camera, Entity* entity))                                         \
  X(CameraUpdate, void, (Camera * camera))                                                             \
  X(CameraRender, void, (Camera * camera))                                                             \
  X(UpdateSprite, void, (Camera * camera, Sprite* sprite))                                             \
  X(AddTransformedSpriteToSurface, void, (Camera * camera, Sprite* sprite, Surface* surface))          \
  X(RenderListAdd, void, (Camera * camera, Mesh* mesh))                                                \
  X(accPerspective, void,                                                                              \
    (Camera * camera, float fovy, float aspect, float near, float far, float pixdx, float pixdy,       \
     float eyedx, float eyedy, float focus))                                                           \
  X(accFrustum, void,                                                                                  \
    (Camera * camera, float left, float right, float bottom, float top, float near, float far,         \
     float pixdx, float pixdy, float eyedx, float eyedy, float focus))                                 \
  X(UpdateProjMatrix, void, (Camera * camera))                                                         \
  X(UpdateEntityRender, void, (Entity * entity, Camera* camera))                                       \
  /* ---- Entities ---- */                                                                            \
  X(CountAllChildren, int, (Entity * entity, int count))                                               \
  X(GetChildFromAll, Entity*, (Entity * entity, int n, int* count, Entity* start))                     \
  X(Hidden, int, (Entity * entity))                                                                    \
  X(AlignToVector, void, (Entity * entity, float x, float y, float z, int axis, float rate))           \
  X(UpdateMat, void, (Entity * entity, int flag))                                                      \
  X(AddParent, void, (Entity * entity, Entity* parent))                                                \
  X(UpdateChildren, void, (Entity * entity))                                                           \
  X(EntityDistanceSquared, float, (Entity * entity, Entity* other))                                    \
  X(MQ_Update, void, (Entity * entity))                                                                \
  X(MQ_GetInvMatrix, void, (Entity * entity, Matrix* out))                                             \
  X(MQ_GetMatrix, void, (Entity * entity, Matrix* out))                                                \
  X(MQ_GetScaleXYZ, void, (Entity * entity, float* x, float* y, float* z))                             \
  X(MQ_Turn, void, (Entity * entity, float angle, float ax, float ay, float az, int global))           \
  X(SetMatrix, void, (Entity * entity, Matrix* matrix))                                                \
  X(UpdateEntityAnim, void, (Mesh * mesh))                                                             \
  X(LightUpdate, void, (Light * light))                                                                \
  /* ---- Quaternions and interpolation ---- */                                                       \
  X(Quaternion_FromAngleAxis, void,                                                                    \
    (float angle, float ax, float ay, float az, float* x, float* y, float* z, float* w))               \
  X(Quaternion_MultiplyQuat, void,                                                                     \
    (float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float* x,          \
     float* y, float* z, float* w))                                                                    \
  X(InterpolateMatrix, void, (Matrix * dst, Matrix* src, float t))                                     \
  X(QuatToMat, void, (float w, float x, float y, float z, Matrix* out))                                \
  X(QuatToEuler, void, (float w, float x, float y, float z, float* pitch, float* yaw, float* roll))    \
  X(Slerp, void,                                                                                       \
    (float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float* x,          \
     float* y, float* z, float* w, float t))                                                           \
  /* ---- Meshes ---- */                                                                              \
  X(MeshColor, void, (Mesh * mesh, float red, float green, float blue, float alpha))                   \
  X(MeshRed, void, (Mesh * mesh, float red))                                                           \
  X(MeshGreen, void, (Mesh * mesh, float green))                                                       \
  X(MeshBlue, void, (Mesh * mesh, float blue))                                                         \
  X(MeshAlpha, void, (Mesh * mesh, float alpha))                                                       \
  X(TrimVerts, Surface*, (Surface * surface))                                                          \
  X(CopyBonesList, void, (Entity * entity, std::vector<Bone*>* bones))                                 \
  X(CollapseAnimMesh, Mesh*, (Mesh * mesh, Mesh* dest))                                                \
  X(CollapseChildren, Mesh*, (Mesh * mesh, Entity* entity, Mesh* dest))                                \
  X(TransformMesh, void, (Mesh * mesh, Matrix* matrix))                                                \
  X(GetBounds, void, (Mesh * mesh))                                                                    \
  X(Alpha, int, (Mesh * mesh))                                                                         \
  X(TreeCheck, void, (Mesh * mesh))                                                                    \
  X(MeshRender, void, (Mesh * mesh))                                                                   \
  X(UpdateShadow, void, (Mesh * mesh))                                                                 \
  /* ---- Picking ---- */                                                                             \
  X(Pick, Entity*, (float x0, float y0, float z0, float x1, float y1, float z1, float radius))         \
  /* ---- Shadows ---- */                                                                              \
  X(ShadowColor, void, (float red, float green, float blue, float alpha))                              \
  X(ShadowInit, void, ())                                                                              \
  X(RemoveShadowfromMesh, void, (ShadowObject * shadow, Mesh* mesh))                                   \
  X(ShadowObjectUpdate, void, (Camera * camera))                                                       \
  X(RenderVolume, void, ())                                                                            \
  X(UpdateAnim, void, (ShadowObject * shadow))                                                         \
  X(Init, void, (ShadowObject * shadow))                                                               \
  X(InitShadow, void, (ShadowObject * shadow))                                                         \
  X(UpdateCaster, void, (ShadowObject * shadow))                                                       \
  X(ShadowRenderWorldZFail, void, ())                                                                  \
  /* ---- Sprites ---- */                                                                             \
  X(SpriteTexCoords, void,                                                                             \
    (Sprite * sprite, int x, int y, int width, int height, int texture_width, int texture_height,      \
     int coord_set))                                                                                   \
  X(SpriteVertexColor, void, (Sprite * sprite, int vertex, float red, float green, float blue))        \
  /* ---- Surfaces ---- */                                                                            \
  X(SurfaceCopy, Surface*, (Surface * surface))                                                        \
  X(SurfaceColor, void, (Surface * surface, float red, float green, float blue, float alpha))          \
  X(SurfaceRed, void, (Surface * surface, float red))                                                  \
  X(SurfaceGreen, void, (Surface * surface, float green))                                              \
  X(SurfaceBlue, void, (Surface * surface, float blue))                                                \
  X(SurfaceAlpha, void, (Surface * surface, float alpha))                                              \
  X(SurfaceUpdateNormals, void, (Surface * surface))                                                   \
  X(TriangleNX, float, (Surface * surface, int triangle))                                              \
  X(TriangleNY, float, (Surface * surface, int triangle))                                              \
  X(TriangleNZ, float, (Surface * surface, int triangle))                                              \
  X(UpdateVBO, void, (Surface * surface))                                                              \
  X(FreeVBO, void, (Surface * surface))                                                                \
  X(RemoveTri, void, (Surface * surface, int triangle))                                                \
  /* ---- Terrains ---- */                                                                            \
  X(UpdateTerrain, void, (Terrain * terrain))                                                          \
  X(RecreateROAM, void, (Terrain * terrain))                                                           \
  X(drawsub, void, (Terrain * terrain, int level, float* v0, float* v1, float* v2))                    \
  X(TerrainUpdateNormals, void, (Terrain * terrain))                                                   \
  X(col_tree_sub, void, (Terrain * terrain, int level, float* v0, float* v1, float* v2))               \
  /* ---- Textures ---- */                                                                            \
  X(TextureCopy, Texture*, (Texture * texture))                                                        \
  X(TexInList, Texture*, (Texture * texture, std::vector<Texture*>* list))                             \
  X(FilterFlags, void, (Texture * texture))                                                            \
  /* ---- With logic ---- */                                                                          \
  X(NameBrush, void, (Brush * brush, const char* name))                                                \
  X(NameClass, void, (Entity * entity, const char* name))                                              \
  X(CopySurfaceVertices, void, (Surface * dest, Surface* source))                                      \
  X(ResizeSurfaceBoneArrays, void, (Surface * dest, Surface* source))                                  \
  X(MeshSetBone, void, (Mesh * mesh, Bone* bone, int n))                                               \
  X(AnimationKeysCopy, AnimationKeys*, (AnimationKeys * keys))                                         \
  X(AnimationKeysResize, void, (AnimationKeys * keys, int n))

