// The field-access functions of the command layer, one row each: X(name, result, parameters).
// field_access.h declares them from this list and the name-table test walks it, so the two can
// never disagree. What each code answers is written beside the definitions in field_access.cpp.
//
// Codes are 32-bit ints; "class" is a class code (1 Action, 6 Camera, 12 Entity, 21 Global,
// 25 Light, 35 Picker, 46 ShadowObject, 51 Terrain, 52 Texture), "member" a member code and
// "list" a list code. Functions of classes the engine does not have yet wait on the pending list
// (pending.h, PENDING_FIELD_ACCESS) and are declared nowhere until their class lands.
#pragma once

// Each row X(name, result, parameters) is expanded by whatever macro is passed as X.
// field_access.h passes one that emits result name parameters;, so X(StaticIntField, int*, (int
// cls, int member)) becomes int* StaticIntField (int cls, int member);. Parameter lists stay in
// parentheses so that their commas are not read as extra macro arguments. Every type a row names
// must already be declared where the list is expanded, which field_access.h does with its forward
// declarations and standard headers. A new row needs a matching definition in field_access.cpp.
#define COMMANDS_FIELD_ACCESS_FUNCTIONS(X)                                                   \
  /* ---- Statics ---- */                                                                  \
  X(StaticByteField, uint8_t*, (int cls, int member))                                       \
  X(StaticIntField, int*, (int cls, int member))                                            \
  X(StaticFloatField, float*, (int cls, int member))                                        \
  X(StaticObjectField, Camera*, (int cls, int member))                                      \
  X(StaticPivotField, Pivot*, (int cls, int member))                                        \
  X(StaticEntityField, Entity*, (int cls, int member))                                      \
  X(StaticSurfaceField, Surface*, (int cls, int member))                                    \
  /* ---- Static lists ---- */                                                             \
  X(StaticListSize, int, (int cls, int list))                                               \
  X(StaticActionListAt, Action*, (int cls, int list, int* index))                           \
  X(StaticCameraListAt, Camera*, (int cls, int list, int* index))                           \
  X(StaticEntityListAt, Entity*, (int cls, int list, int* index))                           \
  X(StaticLightListAt, Light*, (int cls, int list, int* index))                             \
  X(StaticShadowObjectListAt, ShadowObject*, (int cls, int list, int* index))               \
  X(StaticTextureListAt, Texture*, (int cls, int list, int* index))                         \
  X(StaticTerrainListAt, Terrain*, (int cls, int list, int* index))                         \
  X(TextureListField, std::vector<Texture*>*, (Texture * texture, int list))                \
  /* ---- Per-object members ---- */                                                       \
  X(ActionIntField, int*, (Action * action, int member))                                    \
  X(ActionFloatField, float*, (Action * action, int member))                                \
  X(ActionEntityField, Entity*, (Action * action, int member))                              \
  X(AnimationKeysIntField, int*, (AnimationKeys * keys, int member))                        \
  X(AnimationKeysFloatField, float*, (AnimationKeys * keys, int member))                    \
  X(BoneFloatField, float*, (Bone * bone, int member))                                      \
  X(BoneAnimationKeysField, AnimationKeys*, (Bone * bone, int member))                      \
  X(BoneMatrixField, Matrix*, (Bone * bone, int member))                                    \
  X(BrushIntField, int*, (Brush * brush, int member))                                       \
  X(BrushUIntField, unsigned int*, (Brush * brush, int member))                             \
  X(BrushFloatField, float*, (Brush * brush, int member))                                   \
  X(BrushStringField, const char*, (Brush * brush, int member))                             \
  X(BrushTextureField, Texture*, (Brush * brush, int member, int slot))                     \
  X(CameraByteField, uint8_t*, (Camera * camera, int member))                               \
  X(CameraIntField, int*, (Camera * camera, int member))                                    \
  X(CameraFloatField, float*, (Camera * camera, int member))                                \
  X(EntityIntField, int*, (Entity * entity, int member))                                    \
  X(EntityFloatField, float*, (Entity * entity, int member))                                \
  X(EntityStringField, const char*, (Entity * entity, int member))                          \
  X(EntityEntityField, Entity*, (Entity * entity, int member))                              \
  X(EntityBrushField, Brush*, (Entity * entity, int member))                                \
  X(EntityMatrixField, Matrix*, (Entity * entity, int member))                              \
  X(LightByteField, uint8_t*, (Light * light, int member))                                  \
  X(LightFloatField, float*, (Light * light, int member))                                   \
  X(MatrixFloatField, float*, (Matrix * matrix, int member))                                \
  X(MeshIntField, int*, (Mesh * mesh, int member))                                          \
  X(MeshFloatField, float*, (Mesh * mesh, int member))                                      \
  X(MeshMatrixField, Matrix*, (Mesh * mesh, int member))                                    \
  X(MeshBoneListField, std::vector<Bone*>*, (Mesh * mesh, int member))                      \
  X(QuaternionFloatField, float*, (Quaternion * quaternion, int member))                    \
  X(ShadowObjectByteField, uint8_t*, (ShadowObject * shadow, int member))                   \
  X(ShadowObjectIntField, int*, (ShadowObject * shadow, int member))                        \
  X(ShadowObjectMeshField, Mesh*, (ShadowObject * shadow, int member))                      \
  X(ShadowObjectSurfaceField, Surface*, (ShadowObject * shadow, int member))                \
  X(SpriteIntField, int*, (Sprite * sprite, int member))                                    \
  X(SpriteFloatField, float*, (Sprite * sprite, int member))                                \
  X(SurfaceUShortField, uint16_t*, (Surface * surface, int member))                         \
  X(SurfaceIntField, int*, (Surface * surface, int member))                                 \
  X(SurfaceUIntField, unsigned int*, (Surface * surface, int member))                       \
  X(SurfaceFloatField, float*, (Surface * surface, int member))                             \
  X(SurfaceBrushField, Brush*, (Surface * surface, int member))                             \
  X(SurfaceShaderField, Shader*, (Surface * surface, int member))                           \
  X(TerrainFloatField, float*, (Terrain * terrain, int member))                             \
  X(TerrainCameraField, Camera*, (Terrain * terrain, int member))                           \
  X(TerrainShaderField, Shader*, (Terrain * terrain, int member))                           \
  X(TextureIntField, int*, (Texture * texture, int member))                                 \
  X(TextureUIntField, unsigned int*, (Texture * texture, int member))                       \
  X(TextureFloatField, float*, (Texture * texture, int member))                             \
  X(TextureStringField, const char*, (Texture * texture, int member))                       \
  /* ---- Per-object lists ---- */                                                         \
  X(EntityListSize, int, (Entity * entity, int list))                                       \
  X(EntityListAt, Entity*, (Entity * entity, int list, int* index))                         \
  X(EntityListPushBack, void, (Entity * entity, int list, Entity* child))                   \
  X(EntityListRemove, void, (Entity * entity, int list, Entity* child))                     \
  X(MeshListSize, int, (Mesh * mesh, int list))                                             \
  X(MeshSurfaceListAt, Surface*, (Mesh * mesh, int list, int* index))                       \
  X(MeshBoneListAt, Bone*, (Mesh * mesh, int list, int* index))                             \
  X(MeshSurfaceListPushBack, void, (Mesh * mesh, int list, Surface* surface))               \
  X(MeshBoneListPushBack, void, (Mesh * mesh, int list, Bone* bone))                        \
  /* ---- Records (the caller owns them) ---- */                                           \
  X(NewAnimationKeys, AnimationKeys*, ())                                                   \
  X(NewMatrix, Matrix*, ())                                                                 \
  X(NewQuaternion, Quaternion*, ())

