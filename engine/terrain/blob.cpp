/*
 * Creates, copies and frees blobs, keeping each blob's fluid pointer and that fluid's blob_list in
 * step through JoinFluid.
 */
#include "engine/terrain/blob.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/entity_copy.h"
#include "engine/scene/global.h"
#include "engine/terrain/fluid.h"

void Blob::JoinFluid(Fluid* owner) {
  fluid = owner;
  if (owner != nullptr) owner->blob_list.push_back(this);
}

Blob* Blob::CreateBlob(Fluid* fluid, float charge, Entity* parent) {
  Blob* blob = new Blob();
  blob->class_name = "Blob";
  blob->AddParent(engine::ParentOrRoot(parent));
  entity_list.push_back(blob);
  blob->UpdateMat();
  blob->charge = charge;
  // For charge 2, sqrt(3 * 4) is about 3.46, which is sqrt(3) x |charge|.
  blob->cull_radius = std::sqrt(3 * charge * charge);
  blob->JoinFluid(fluid);
  return blob;
}

Blob* Blob::CopyEntity(Entity* parent) {
  Blob* copy = engine::CopyShell(*this, new Blob(), engine::ParentOrRoot(parent));
  copy->charge = charge;
  copy->JoinFluid(fluid);
  return copy;
}

void Blob::FreeEntity() {
  // The blob leaves its fluid's list before it is deleted, so the fluid never keeps a pointer to a
  // freed blob.
  if (fluid != nullptr) std::erase(fluid->blob_list, this);
  fluid = nullptr;
  Entity::FreeEntity();
  delete this;
}
