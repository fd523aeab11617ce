// Constraint: keeps two entities at a rest distance by relaxing their world positions toward it,
// one pass per world update. It writes the entities' world matrices `mat` directly: the local
// position members stay as they were, so the next transform command on an entity drops the
// effect, and the entities' children are not moved.
//
// Lifetime: made by CreateConstraint, deleted by FreeConstraint. A constraint refers to its
// entities without owning them; when one of them is freed the constraint is disabled (its
// entities forgotten) but stays listed until FreeConstraint.
// Whatever is still listed when the program ends is deleted then.
#pragma once

#include <vector>

class Entity;

class Constraint {
 public:
  Entity* ent1 = nullptr;
  Entity* ent2 = nullptr;
  float length_sq = 0;  // the rest distance squared

  static std::vector<Constraint*> constraint_list;  // in creation order

  // A new constraint appended to constraint_list; the caller frees it with FreeConstraint.
  static Constraint* CreateConstraint(Entity* ent1, Entity* ent2, float length);
  // Takes the constraint off the list and deletes it.
  void FreeConstraint();
  // One relaxation pass over every constraint, in list order: each entity moves along the line
  // between them by a quarter of the relative excess of the squared distance. A constraint whose
  // entities share one position, or that lost an entity, is skipped.
  static void Update();

  // Called when an entity is freed: disables every constraint that names it.
  static void ConstraintsForgetEntity(const Entity* entity);

 private:
  Constraint() = default;
};
