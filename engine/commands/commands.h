// The command functions: one plain function per engine command, named like the command, in
// namespace commands. Every row of command_list.h is declared here; the definitions live in
// entity_commands.cpp, mesh_commands.cpp, world_commands.cpp and special_commands.cpp by group.
//
// Conventions every command follows:
// - The object a command acts on comes first; creation commands take their parent last (0: none).
// - A command forwards to its engine operation with the same arguments in the same order and
//   returns its result unchanged, unless the definition says otherwise.
// - Booleans: only the low byte counts (256 reads as 0).
// - Objects handed in must be live objects of the named class; the commands test none of them
//   (except where a definition says so) and report no errors of their own.
// - Text in must not be null; an empty text is an ordinary value.
// - Text out (EntityName, EntityClass, TextureName) points into a buffer of the command that
//   stays valid until that command is called again; copy it at once.
#pragma once

#include "engine/commands/command_list.h"
// The classes of the signatures, whole: callers hand a Mesh* where an Entity* is taken.
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/shader.h"
#include "engine/render/shadow_object.h"
#include "engine/render/sprite.h"
#include "engine/render/stencil.h"
#include "engine/render/texture.h"
#include "engine/render/voxel_sprite.h"
#include "engine/scene/action.h"
#include "engine/scene/brush.h"
#include "engine/scene/constraint.h"
#include "engine/scene/entity.h"
#include "engine/scene/pivot.h"
#include "engine/scene/rigid_body.h"
#include "engine/terrain/blob.h"
#include "engine/terrain/fluid.h"
#include "engine/terrain/octree.h"
#include "engine/terrain/geosphere.h"
#include "engine/terrain/terrain.h"

namespace commands {

#define COMMANDS_DECLARE(name, result, params, group) result name params;
COMMAND_LIST(COMMANDS_DECLARE)
#undef COMMANDS_DECLARE

// The low byte of a boolean argument, as every command passes it on.
inline int Switch(int value) { return static_cast<unsigned char>(value); }

}  // namespace commands
