// The part of an entity copy that every concrete class shares: the shell (the new object with
// copies of the source's children), joining the registries the source is on and taking over its
// transform, names, order and collision settings. Classes that copy more (brush, bounds, their
// own members) do so after this.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/scene/entity.h"

namespace engine {

// Attaches copy under parent (a null parent lists it under the root pivot), appends it to the
// entity list, to its collision-type list and to the other lists the source's settings put it
// on (JoinSourceLists), and copies the local transform, Euler angles, quaternion, names, order,
// cull radius, radii, box, collision type, pick mode and obscurer. The copy's world matrix
// becomes parent.mat x src.mat (src.mat without a parent); rotmat stays the identity and the
// copy is shown.
void CopyEntityMembers(const Entity& src, Entity& copy, Entity* parent);

// Appends copy to the collision-type list of src's collision type (when it has one) and runs
// every list joiner a higher layer added (the pick list joins a copy of a pickable source): the
// lists a copy joins because its source is on them.
void JoinSourceLists(const Entity& src, Entity& copy);

// Engine parts above the scene that keep lists of entities by a setting the copy takes over add
// a joiner once, at start-up; JoinSourceLists calls it for every copy. Adding it again changes
// nothing.
using EntityListJoiner = void (*)(const Entity& src, Entity& copy);
void AddEntityListJoiner(EntityListJoiner joiner);

// The first step of every copy: copy (new, made by the caller, which may reach the kind's
// constructor) gets copies of src's children, in child order. Returns copy. Kinds whose members
// differ from the shared set (meshes, bones) go on from here themselves.
template <class Kind>
Kind* CopyChildren(const Entity& src, Kind* copy) {
  // By index: copying under one of our own descendants must not disturb this walk.
  for (size_t i = 0; i < src.child_list.size(); ++i) src.child_list[i]->CopyEntity(copy);
  return copy;
}

// The copy prologue of the other entity kinds: the children (CopyChildren), then the shared
// members under parent (CopyEntityMembers), then the kind's list when one is given. Returns
// copy, for the caller to copy its own members into.
template <class Kind>
Kind* CopyShell(const Entity& src, Kind* copy, Entity* parent, std::vector<Kind*>* kind_list = nullptr) {
  CopyChildren(src, copy);
  CopyEntityMembers(src, *copy, parent);
  if (kind_list != nullptr) kind_list->push_back(copy);
  return copy;
}

}  // namespace engine
