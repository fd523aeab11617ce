// Commands that are named but not defined yet, each with the engine feature it waits for. A
// pending name is declared nowhere; it moves to command_list.h together with its definition, in
// the same change that builds the engine feature (and leaves this list then).
//
//   X(name, group, "engine feature it waits for")
//
// The signatures they will take are noted beside each group, in the boundary types of
// command_list.h.
#pragma once

#define PENDING_COMMANDS(X)                                                                      \
  /* ShadowObject* CreateShadow(Mesh*, int static_shadow), FreeShadow(ShadowObject*),            \
     ResetShadow(ShadowObject*) */                                                               \
  X(CreateShadow, world, "stencil shadows")                                                      \
  X(FreeShadow, world, "stencil shadows")                                                        \
  X(ResetShadow, world, "stencil shadows")                                                       \
  X(CreateVoxelSprite, special, "voxel sprites")                                                 \
  X(VoxelSpriteMaterial, special, "voxel sprites")

// Field-access functions of engine classes that do not stand yet: X(name, "engine feature it
// waits for"). Their rows in the accessors that do stand (the shadow statics of class 46 and
// shadow_list) answer null and 0 until then.
//   ShadowObject: uint8_t* ShadowObjectByteField(ShadowObject*, int member) (6 Render, 7 Static,
//   8 VCreated), int* ShadowObjectIntField (3 cnt_tris), Mesh* ShadowObjectMeshField (2 Parent,
//   4 ShadowMesh), Surface* ShadowObjectSurfaceField (5 ShadowVolume),
//   ShadowObject* StaticShadowObjectListAt(int cls, int list, int* index) (46, 1).
#define PENDING_FIELD_ACCESS(X)                   \
  X(StaticShadowObjectListAt, "stencil shadows")  \
  X(ShadowObjectByteField, "stencil shadows")     \
  X(ShadowObjectIntField, "stencil shadows")      \
  X(ShadowObjectMeshField, "stencil shadows")     \
  X(ShadowObjectSurfaceField, "stencil shadows")

// Glue functions whose engine operation does not stand yet: X(name, "engine feature it waits
// for"). MeshRender already runs any subclass's own Render; voxel sprites will take that path.
//   ShadowColor(float red, float green, float blue, float alpha),
//   ShadowInit(), RemoveShadowfromMesh(ShadowObject*, Mesh*), ShadowObjectUpdate(Camera*),
//   RenderVolume(), UpdateAnim(ShadowObject*), Init(ShadowObject*), InitShadow(ShadowObject*),
//   UpdateCaster(ShadowObject*), ShadowRenderWorldZFail().
#define PENDING_GLUE(X)                          \
  X(ShadowColor, "stencil shadows")              \
  X(ShadowInit, "stencil shadows")               \
  X(RemoveShadowfromMesh, "stencil shadows")     \
  X(ShadowObjectUpdate, "stencil shadows")       \
  X(RenderVolume, "stencil shadows")             \
  X(UpdateAnim, "stencil shadows")               \
  X(Init, "stencil shadows")                     \
  X(InitShadow, "stencil shadows")               \
  X(UpdateCaster, "stencil shadows")             \
  X(ShadowRenderWorldZFail, "stencil shadows")
