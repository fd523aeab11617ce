// RigidBody: makes one entity (the body) follow the frame spanned by four point entities, so a
// body can be carried by points that constraints and other code move. Each update rebuilds the
// body's world matrix `mat` directly from the points' world positions (its local members stay as
// they were) and then the world matrices of the body's children.
//
// Lifetime: made by CreateRigidBody, deleted by FreeRigidBody. A rigid body refers to its
// entities without owning them; when one of them is freed the rigid body is disabled (its
// entities forgotten) but stays listed until FreeRigidBody.
// Whatever is still listed when the program ends is deleted then.
#pragma once

#include <vector>

class Entity;

class RigidBody {
 public:
  Entity* body = nullptr;    // the entity whose world matrix is rebuilt
  Entity* point1 = nullptr;  // origin
  Entity* point2 = nullptr;  // end of the first axis
  Entity* point3 = nullptr;  // end of the second axis
  Entity* point4 = nullptr;  // start of the third axis

  static std::vector<RigidBody*> rigid_body_list;  // in creation order

  // A new rigid body appended to rigid_body_list; the caller frees it with FreeRigidBody.
  static RigidBody* CreateRigidBody(Entity* body, Entity* point1, Entity* point2, Entity* point3,
                                    Entity* point4);
  // Takes the rigid body off the list and deletes it.
  void FreeRigidBody();
  // For each rigid body in list order: translation = P1, axes P2 - P1, P3 - P1 and P1 - P4 (not
  // normalised, so the distances scale the body), row 3 kept; then the body's children follow.
  // A rigid body that lost an entity is skipped.
  static void Update();

  // Called when an entity is freed: disables every rigid body that names it.
  static void RigidBodiesForgetEntity(const Entity* entity);

 private:
  RigidBody() = default;
  bool Names(const Entity* entity) const;
};
