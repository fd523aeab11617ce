// The frame's world step: emitters, actions, animation, constraints, rigid bodies and
// collisions, strictly in that order. There is no clock: every call is one step, animation speeds
// scaled by the factor the caller passes. The animation step of one mesh is in
// engine/geometry/global_animation.cpp.
#include <cstddef>

#include "engine/geometry/collision_pass.h"
#include "engine/geometry/mesh.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene/action.h"
#include "engine/scene/constraint.h"
#include "engine/scene/global.h"
#include "engine/scene/rigid_body.h"

void Global::UpdateWorld(float anim_speed) {
  anim_speed_factor = anim_speed;
  // By index throughout: an emitter's particle copies, or an action, may add to these lists.
  // An emitter may also be freed during the walk (by a particle function); the index moves on
  // only past an emitter still standing where it was, so the next one is not passed over.
  auto& emitters = ParticleEmitter::emitter_list;
  for (size_t i = 0; i < emitters.size();) {
    ParticleEmitter* emitter = emitters[i];
    emitter->Update();
    if (i < emitters.size() && emitters[i] == emitter) ++i;
  }
  Action::UpdateActions();
  for (size_t i = 0; i < Entity::animate_list.size(); ++i)
    if (auto* mesh = dynamic_cast<Mesh*>(Entity::animate_list[i])) UpdateEntityAnim(mesh);
  Constraint::Update();
  RigidBody::Update();
  UpdateCollisions();  // the main pass, then the pass for dynamic entities
}
