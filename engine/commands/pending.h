// Commands that are named but not defined yet, each with the engine feature it waits for. A
// pending name is declared nowhere; it moves to command_list.h together with its definition, in
// the same change that builds the engine feature (and leaves this list then).
//
//   X(name, group, "engine feature it waits for")
//
// The signatures they will take are noted beside each group, in the boundary types of
// command_list.h.
#pragma once

#define PENDING_COMMANDS(X)

// Field-access functions of engine classes that do not stand yet: X(name, "engine feature it
// waits for"). None waits now.
#define PENDING_FIELD_ACCESS(X)

// Glue functions whose engine operation does not stand yet: X(name, "engine feature it waits
// for"). None waits now; MeshRender runs any subclass's own Render (voxel sprites draw their
// slices that way).
#define PENDING_GLUE(X)
