// The collision pass: once per world update every mover of every collision pair is swept from
// its old position (where it was drawn last) to where it stands now against the pair's
// destinations, stopped or slid, left at the resulting position, and each hit is recorded on it
// (Entity::CountCollisions and the other getters). A second pass lets dynamic destinations (those
// given a negative type) push the movers they run into.
//
// Depends on the collision kernel (engine/geometry/collision.h) for the arithmetic and on meshes
// for their triangle trees.
#pragma once

#include "engine/geometry/collision.h"
#include "engine/scene/matrix.h"

class Entity;

// A world matrix (stored frame, z negated) as a transform in the command frame that the
// collision kernel works in: axes (m0, m1, -m2), (m4, m5, -m6), (-m8, -m9, m10), position
// (m12, m13, -m14).
CollTransform CommandFrame(const Matrix& world);

// The main pass, then the dynamic pass.
void UpdateCollisions();
// For each pair in declaration order, each visible mover of the source type is swept against the
// visible destinations (dynamic ones at their old pose); the nearest hit wins, the later in the
// destination list between equally near ones.
void UpdateEntityCollisions();
// For each pair, each visible mover is swept in the frame of each visible dynamic destination,
// from where it stood relative to the destination's old pose to where it stands relative to the
// current one, against the destination's triangle tree.
void UpdateDynamicCollisions();

// Every mover of every pair loses its records.
void ClearCollisionRecords();
// True when the entity's global position differs from its old position.
bool EntityMoved(const Entity* entity);
// Each mover of every pair that holds a record is put back at the position the last pass gave it
// (as a local position); with take_old its old position first becomes its current global one.
// Answers whether any entity was placed. The second flag has no effect.
bool ReapplyCollisionPositions(int take_old, int unused);

// Called when an entity is freed: releases its own records and removes every record of another
// entity that names it.
void ForgetCollisionRecords(const Entity* entity);
