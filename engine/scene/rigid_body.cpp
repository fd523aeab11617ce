/*
 * Keeps every rigid body on one static list from CreateRigidBody until FreeRigidBody or program
 * end. Update walks that list in order and rebuilds each body's world matrix from its points.
 * RigidBodiesForgetEntity nulls all five entities of any record naming a freed entity, so
 * Names(nullptr) makes Update skip it.
 */
#include "engine/scene/rigid_body.h"

#include <algorithm>

#include "engine/scene/entity.h"

// Constant-initialised, so the list exists before any dynamic initialiser in another file can call
// CreateRigidBody.
constinit std::vector<RigidBody*> RigidBody::rigid_body_list{};

namespace {

// Deletes the records still listed when the program ends. Made after the list in this file, so
// it is destroyed before the list is.
struct FreeAtExit {
  // Each FreeRigidBody erases its own record from the list, so the list shrinks by one per pass
  // and the loop ends.
  ~FreeAtExit() {
    while (!RigidBody::rigid_body_list.empty()) RigidBody::rigid_body_list.back()->FreeRigidBody();
  }
} free_at_exit;

}  // namespace

RigidBody* RigidBody::CreateRigidBody(Entity* body, Entity* point1, Entity* point2, Entity* point3,
                                      Entity* point4) {
  RigidBody* rigid = new RigidBody();
  rigid->body = body;
  rigid->point1 = point1;
  rigid->point2 = point2;
  rigid->point3 = point3;
  rigid->point4 = point4;
  rigid_body_list.push_back(rigid);
  return rigid;
}

void RigidBody::FreeRigidBody() {
  std::erase(rigid_body_list, this);
  delete this;
}

bool RigidBody::Names(const Entity* entity) const {
  return body == entity || point1 == entity || point2 == entity || point3 == entity ||
         point4 == entity;
}

void RigidBody::Update() {
  for (RigidBody* rigid : rigid_body_list) {
    if (rigid->Names(nullptr)) continue;
    const float* p1 = &rigid->point1->mat.grid[12];
    const float* p2 = &rigid->point2->mat.grid[12];
    const float* p3 = &rigid->point3->mat.grid[12];
    const float* p4 = &rigid->point4->mat.grid[12];
    // Read every point before writing: the body may be one of its own points.
    const float origin[3] = {p1[0], p1[1], p1[2]};
    // Grid elements 12 to 14 hold each point's world translation. Points (0,0,0), (2,0,0), (0,1,0)
    // and (0,0,-3) give axes (2,0,0), (0,1,0) and (0,0,3).
    const float axis0[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float axis1[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    const float axis2[3] = {p1[0] - p4[0], p1[1] - p4[1], p1[2] - p4[2]};
    float* m = rigid->body->mat.grid;
    for (int i = 0; i < 3; ++i) {
      m[i] = axis0[i];
      m[4 + i] = axis1[i];
      m[8 + i] = axis2[i];
      m[12 + i] = origin[i];
    }
    // The children's world matrices are built from the body's, so they are updated only after the
    // body's matrix is written.
    Entity::UpdateChildren(rigid->body);
  }
}

void RigidBody::RigidBodiesForgetEntity(const Entity* entity) {
  for (RigidBody* rigid : rigid_body_list) {
    if (!rigid->Names(entity)) continue;
    rigid->body = rigid->point1 = rigid->point2 = rigid->point3 = rigid->point4 = nullptr;
  }
}
