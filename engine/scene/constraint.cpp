/*
 * Each constraint stays in constraint_list from creation until FreeConstraint. Update relaxes the
 * listed pairs in list order. ConstraintsForgetEntity clears both entity pointers of a pair, and
 * Update then skips that pair. A file-scope object frees any records still listed when the program
 * ends.
 */
#include "engine/scene/constraint.h"

#include <algorithm>

#include "engine/scene/entity.h"

constinit std::vector<Constraint*> Constraint::constraint_list{};

namespace {

// Deletes the records still listed when the program ends. Made after the list in this file, so
// it is destroyed before the list is.
struct FreeAtExit {
  // FreeConstraint erases the record from the list, so back() names a different record each time
  // round until the list is empty.
  ~FreeAtExit() {
    while (!Constraint::constraint_list.empty()) Constraint::constraint_list.back()->FreeConstraint();
  }
} free_at_exit;

}  // namespace

Constraint* Constraint::CreateConstraint(Entity* ent1, Entity* ent2, float length) {
  Constraint* constraint = new Constraint();
  constraint->ent1 = ent1;
  constraint->ent2 = ent2;
  constraint->length_sq = length * length;
  constraint_list.push_back(constraint);
  return constraint;
}

void Constraint::FreeConstraint() {
  std::erase(constraint_list, this);
  delete this;
}

void Constraint::Update() {
  for (Constraint* constraint : constraint_list) {
    if (constraint->ent1 == nullptr || constraint->ent2 == nullptr) continue;
    float* p1 = &constraint->ent1->mat.grid[12];
    float* p2 = &constraint->ent2->mat.grid[12];
    const float d[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
    const float s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (s == 0) continue;  // no direction to relax along
    // Example: rest length 2 (length_sq 4) with the entities 4 apart (s 16) gives k = 12/16 * 0.25
    // = 0.1875. Each end moves 0.1875 of d toward the other, which leaves them 2.5 apart.
    const float k = (s - constraint->length_sq) / s * 0.25f;
    for (int i = 0; i < 3; ++i) {
      p1[i] -= d[i] * k;
      p2[i] += d[i] * k;
    }
  }
}

void Constraint::ConstraintsForgetEntity(const Entity* entity) {
  for (Constraint* constraint : constraint_list) {
    if (constraint->ent1 != entity && constraint->ent2 != entity) continue;
    constraint->ent1 = nullptr;
    constraint->ent2 = nullptr;
  }
}
