// Field access: where the binding's wrapper fields point. Each accessor takes an engine object (or
// a class code for statics) and a member code and answers where that member lives, so that a
// wrapper reads and writes the engine member itself:
// - a scalar: its address; a fixed array: its first element;
// - a growable array: its first element as it is now (null before it ever held one); the address
//   moves when the array grows, so ask again after growing it;
// - a string: its character data, valid until the string changes;
// - a record held by value (a brush, a matrix): its address;
// - a pointer to another engine object: the pointer value itself;
// - a code the accessor does not answer: null (0 for the size functions).
// A derived class numbers only its own members, from 1; the inherited ones are reached through
// the base class's accessors on the same object.
//
// Lists: a size function and an element function that answers the element at *index (the last
// one past the end, the first one for a negative index, null for an empty list) and advances
// *index by one, so a caller that starts at 0 and calls once per element sees the whole list.
//
// Nothing here tests its object argument: it must be a live object of the stated class.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/commands/field_access_list.h"

class Action;
class AnimationKeys;
class Bone;
class Brush;
class Camera;
class Entity;
class Light;
class Matrix;
class Mesh;
class Pivot;
class Quaternion;
class Shader;
class ShadowObject;
class Sprite;
class Surface;
class Terrain;
class Texture;

namespace commands {

// Class codes of the static accessors.
inline constexpr int kActionClass = 1;
inline constexpr int kCameraClass = 6;
inline constexpr int kEntityClass = 12;
inline constexpr int kGlobalClass = 21;
inline constexpr int kLightClass = 25;
inline constexpr int kPickerClass = 35;
inline constexpr int kShadowObjectClass = 46;
inline constexpr int kTerrainClass = 51;
inline constexpr int kTextureClass = 52;

#define COMMANDS_DECLARE_FIELD_ACCESS(name, result, params) result name params;
COMMANDS_FIELD_ACCESS_FUNCTIONS(COMMANDS_DECLARE_FIELD_ACCESS)
#undef COMMANDS_DECLARE_FIELD_ACCESS

}  // namespace commands
