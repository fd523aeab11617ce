// What an entity leaves behind when it is freed: actions, constraints, rigid bodies, collision
// records, the last pick, the particle emitters and the stencils may still name it.
// Entity::FreeEntity calls this once per entity, so none of them touches the freed entity
// afterwards.
#pragma once

class Entity;

// Finishes the actions that name the entity, disables the constraints and rigid bodies that name
// it, releases its collision records and those of others that name it, forgets it as the last
// picked entity, takes it off its emitter's particles, clears it as an emitter's template and
// runs every forgetter that a higher layer added (stencils take the entity off themselves).
void ForgetEntityReferences(const Entity* entity);

// Engine parts above the scene that may name entities add a forgetter once, when they first
// do; ForgetEntityReferences calls it for every entity freed from then on. Adding it again
// changes nothing.
using EntityForgetter = void (*)(const Entity* entity);
void AddEntityForgetter(EntityForgetter forgetter);

// A layer above the engine hears of every entity that is about to be freed through this hook
// (the root pivot included, which outlives its FreeEntity), however the free started: a command,
// a parent's free, the world clear or the engine itself. The hook must not call back into the
// freeing entity. Returns the previous hook; null removes it.
using EntityFreeHook = void (*)(const Entity* entity);
EntityFreeHook SetEntityFreeHook(EntityFreeHook hook);
