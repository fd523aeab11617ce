// The part of an entity copy that every concrete class shares: joining the registries the source
// is on and taking over its transform, names, order and collision settings. Classes that copy
// more (brush, bounds, their own members) do so after this.
#pragma once

class Entity;

namespace engine {

// Attaches copy under parent (a null parent lists it under the root pivot), appends it to the
// entity list, to its collision-type list and to the pick list as the source's settings say, and
// copies the local transform, Euler angles, quaternion, names, order, cull radius, radii, box,
// collision type, pick mode and obscurer. The copy's world matrix becomes parent.mat x src.mat
// (src.mat without a parent); rotmat stays the identity and the copy is shown.
void CopyEntityMembers(const Entity& src, Entity& copy, Entity* parent);

// Appends copy to the collision-type list of src's collision type (when it has one) and to the
// pick list when src is pickable: the lists a copy joins because its source is on them.
void JoinSourceLists(const Entity& src, Entity& copy);

}  // namespace engine
