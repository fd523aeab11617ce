// Glue: the engine operations that wrapper methods reach without a command of their own (inner
// steps of animation, cameras, surfaces and meshes; quaternion and matrix operations; the array
// work of the binding's model reader). Each function is named after the method it serves and
// takes the engine object first; engine objects cross as typed pointers, flags as ints of which
// only the low byte counts.
//
// The copies that BrushCopy, SurfaceCopy, TextureCopy, CollapseAnimMesh (with no destination),
// AnimationKeysCopy and MatrixCopy return belong to the caller. Nothing here tests its arguments:
// objects must be live objects of the stated class, output pointers valid.
#pragma once

#include <vector>

#include "engine/commands/glue_list.h"
#include "engine/commands/matrix_glue_list.h"

class AnimationKeys;
class Bone;
class Brush;
class Camera;
class Entity;
class Light;
class Matrix;
class Mesh;
class ShadowObject;
class Sprite;
class Surface;
class Terrain;
class Texture;

namespace commands {

#define COMMANDS_DECLARE_GLUE(name, result, params) result name params;
COMMANDS_GLUE_FUNCTIONS(COMMANDS_DECLARE_GLUE)
COMMANDS_MATRIX_GLUE_FUNCTIONS(COMMANDS_DECLARE_GLUE)
#undef COMMANDS_DECLARE_GLUE

}  // namespace commands
