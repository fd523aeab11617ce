/*
 * Keeps one free hook and a list of forgetters, and runs them for an entity about to be freed. The
 * hook runs first, then the actions, constraints and rigid bodies, then each forgetter in the
 * order added. A forgetter already on the list, matched by its function pointer, is not added
 * again.
 */
#include "engine/scene/references.h"

#include "engine/scene/action.h"
#include "engine/scene/constraint.h"
#include "engine/scene/rigid_body.h"

#include <algorithm>
#include <vector>

namespace {
EntityFreeHook free_hook = nullptr;

std::vector<EntityForgetter>& Forgetters() {
  static std::vector<EntityForgetter> forgetters;
  return forgetters;
}
}  // namespace

void AddEntityForgetter(EntityForgetter forgetter) {
  auto& forgetters = Forgetters();
  if (std::find(forgetters.begin(), forgetters.end(), forgetter) == forgetters.end()) forgetters.push_back(forgetter);
}

EntityFreeHook SetEntityFreeHook(EntityFreeHook hook) {
  EntityFreeHook previous = free_hook;
  free_hook = hook;
  return previous;
}

void ForgetEntityReferences(const Entity* entity) {
  if (free_hook != nullptr) free_hook(entity);
  Action::ActionsForgetEntity(entity);
  Constraint::ConstraintsForgetEntity(entity);
  RigidBody::RigidBodiesForgetEntity(entity);
  for (EntityForgetter forget : Forgetters()) forget(entity);
}
