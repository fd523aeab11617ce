// What an entity leaves behind when it is freed: actions, constraints, rigid bodies, collision
// records, the pick list and the last pick, the particle emitters and the stencils may still
// name it.
// Entity::FreeEntity calls this once per entity, so none of them touches the freed entity
// afterwards.
#pragma once

class Entity;

// Finishes the actions that name the entity, disables the constraints and rigid bodies that name
// it, then runs every forgetter that a higher layer added: the collision pass releases its
// records and those of others that name it, the picker takes it off the pick list and forgets it
// as the last pick, the emitters take it off their particles and clear it as a template, the
// stencils take it off themselves.
void ForgetEntityReferences(const Entity* entity);

// Engine parts above the scene that may name entities add a forgetter once, at start-up or when
// they first name one; ForgetEntityReferences calls it for every entity freed from then on, in
// the order added. Adding it again changes nothing.
using EntityForgetter = void (*)(const Entity* entity);
void AddEntityForgetter(EntityForgetter forgetter);

// A layer above the engine hears of every entity that is about to be freed through this hook
// (the root pivot included, which outlives its FreeEntity), however the free started: a command,
// a parent's free, the world clear or the engine itself. The hook must not call back into the
// freeing entity. Returns the previous hook; null removes it.
using EntityFreeHook = void (*)(const Entity* entity);
EntityFreeHook SetEntityFreeHook(EntityFreeHook hook);
