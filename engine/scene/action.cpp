#include "engine/scene/action.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_set>

#include "engine/scene/entity.h"
#include "engine/scene/maths.h"

// Constant-initialised: entities freed during static initialisation already reach them.
constinit std::vector<Action*> Action::action_list{};
constinit std::vector<Action*> Action::ended_list{};

namespace {

struct Vec3 {
  float x, y, z;
};

Vec3 operator-(const Vec3& p, const Vec3& q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
Vec3 operator+(const Vec3& p, const Vec3& q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
Vec3 operator*(const Vec3& p, float s) { return {p.x * s, p.y * s, p.z * s}; }
float Length(const Vec3& v) { return veclength(v.x, v.y, v.z); }
float L1(const Vec3& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

Vec3 GlobalPosition(const Entity* e) { return {e->EntityX(1), e->EntityY(1), e->EntityZ(1)}; }
Vec3 GlobalAngles(const Entity* e) {
  return {e->EntityPitch(1), e->EntityYaw(1), e->EntityRoll(1)};
}

// The shape of the goal-seeking kinds: finished when what is left is below the rate (the last
// step is never a partial one); otherwise a step of the fraction rate / left, but none when
// nothing is left (rate 0 at the goal), which would divide 0 by 0.
template <class Apply>
bool Seek(float left, float rate, const Apply& apply) {
  if (left < rate) return false;
  if (left > 0) apply(rate / left);
  return true;
}

bool WaitsBehind(const Action* leader, const Action* action) {
  for (const Action* follow : leader->next_actions)
    if (follow == action || WaitsBehind(follow, action)) return true;
  return false;
}

// Every action made and not yet freed, listed or not: a follow-on whose leader was freed is on
// no list but may be appended again later, so freeing an entity must still reach it. Never
// destroyed, so entities freed while the program exits still find it.
std::unordered_set<Action*>& LiveActions() {
  static auto* live = new std::unordered_set<Action*>();
  return *live;
}

// Off the running and ended lists and out of every action's follow-ons, including those of
// leaders that are themselves on no list.
void UnlinkEverywhere(const Action* action) {
  std::erase(Action::action_list, action);
  std::erase(Action::ended_list, action);
  for (Action* other : LiveActions()) std::erase(other->next_actions, action);
}

// True when a pass of UpdateActions will reach the action: it runs, or waits behind a leader.
bool Reachable(const Action* action) {
  if (std::find(Action::action_list.begin(), Action::action_list.end(), action) != Action::action_list.end())
    return true;
  for (const Action* other : LiveActions())
    if (std::find(other->next_actions.begin(), other->next_actions.end(), action) != other->next_actions.end())
      return true;
  return false;
}

}  // namespace

Action* Action::CreateAction(Entity* ent, int act, Entity* target, float a, float b, float c,
                             float rate) {
  Action* action = new Action();
  action->act = act;
  action->ent = ent;
  action->target = target;
  action->a = a;
  action->b = b;
  action->c = c;
  action->rate = rate;
  action_list.push_back(action);
  LiveActions().insert(action);
  return action;
}

Action* Action::FirstAction(const std::vector<Action*>& list) {
  return list.empty() ? nullptr : list.front();
}

// ---- Update ------------------------------------------------------------------------------------

void Action::UpdateActions() {
  // By index: finishing actions append their follow-ons, which this pass still reaches.
  for (size_t i = 0; i < action_list.size();) {
    Action* action = action_list[i];
    action->lifetime += 1;
    if (action->act == 0) {
      action_list.insert(action_list.end(), action->next_actions.begin(),
                         action->next_actions.end());
      action->next_actions.clear();
      action_list.erase(action_list.begin() + static_cast<std::ptrdiff_t>(i));
      ended_list.push_back(action);
      if (action->endact == 0) action->endact = 1;
      action->lifetime = 0;
      continue;
    }
    const bool known = action->act >= kActionMoveBy && action->act <= kActionNewtonian;
    if (known && !action->Step()) action->act = 0;
    if (action->endact != 0) action->act = 0;
    ++i;
  }
}

bool Action::Step() {
  // An action without its entity (never given one, or freed) has nothing to move.
  if (ent == nullptr) return true;
  const Vec3 abc{a, b, c};
  switch (act) {
    case kActionMoveBy:  // along the entity's own axes
      return Seek(Length(abc), rate, [&](float f) {
        const Vec3 s = abc * f;
        a -= s.x, b -= s.y, c -= s.z;
        ent->MoveEntity(s.x, s.y, s.z);
      });
    case kActionTurnBy:
      return Seek(L1(abc), rate, [&](float f) {
        const Vec3 s = abc * f;
        a -= s.x, b -= s.y, c -= s.z;
        ent->TurnEntity(s.x, s.y, s.z, 0);
      });
    case kActionVector: {
      const Vec3 p = GlobalPosition(ent) + abc;
      ent->PositionEntity(p.x, p.y, p.z, 1);
      return true;
    }
    case kActionMoveTo: {
      const Vec3 d = abc - GlobalPosition(ent);
      return Seek(Length(d), rate,
                  [&](float f) { ent->TranslateEntity(d.x * f, d.y * f, d.z * f, 1); });
    }
    case kActionTurnTo: {  // the angle differences are not wrapped
      const Vec3 now = GlobalAngles(ent);
      const Vec3 d = abc - now;
      return Seek(L1(d), rate, [&](float f) {
        const Vec3 r = now + d * f;
        ent->RotateEntity(r.x, r.y, r.z, 1);
      });
    }
    case kActionScaleTo: {
      const Vec3 now{ent->sx, ent->sy, ent->sz};
      const Vec3 d = abc - now;
      return Seek(L1(d), rate, [&](float f) {
        const Vec3 s = now + d * f;
        ent->ScaleEntity(s.x, s.y, s.z, 0);
      });
    }
    case kActionFadeTo: {  // a whole step of rate toward the goal
      const float d = a - ent->brush.alpha;
      return Seek(std::fabs(d), rate,
                  [&](float f) { ent->EntityAlpha(ent->brush.alpha + d * f, 0); });
    }
    case kActionTintTo: {  // in 0 to 255
      const Vec3 now = Vec3{ent->brush.red, ent->brush.green, ent->brush.blue} * 255.0f;
      const Vec3 d = abc - now;
      return Seek(L1(d), rate, [&](float f) {
        const Vec3 col = now + d * f;
        ent->EntityColor(col.x, col.y, col.z, 0);
      });
    }
    case kActionTrackByPoint:
      if (target != nullptr) TrackByPoint();
      return true;
    case kActionTrackByDistance:
      if (target != nullptr) TrackByDistance();
      return true;
    case kActionNewtonian:
      Newtonian();
      return true;
    default:
      return true;
  }
}

void Action::Newtonian() {
  // Keeps moving by its own last displacement times rate.
  const Vec3 p = GlobalPosition(ent);
  const Vec3 v = p - Vec3{a, b, c};
  a = p.x, b = p.y, c = p.z;
  ent->TranslateEntity(v.x * rate, v.y * rate, v.z * rate, 1);
}

void Action::TrackByPoint() {
  float px = a, py = b, pz = c;
  target->mat.TransformVec(px, py, pz, 1);
  const Vec3 d = Vec3{px, py, pz} - GlobalPosition(ent);
  const float len = Length(d);
  if (rate <= len && len > 0) {
    const Vec3 s = d * (rate / len);
    ent->TranslateEntity(s.x, s.y, s.z, 1);
  }
  const Vec3 now = GlobalAngles(ent);
  const Vec3 turn = Vec3{target->mat.GetPitch(), target->mat.GetYaw(), target->mat.GetRoll()} - now;
  const float turn_len = L1(turn);
  if (turn_len >= rate && turn_len > 0) {
    const Vec3 r = now + turn * (rate / turn_len);
    ent->RotateEntity(r.x, r.y, r.z, 1);
  }
}

void Action::TrackByDistance() {
  const float d = ent->EntityDistance(target) - a;
  ent->PointEntity(target, 0);
  if (std::fabs(d) >= rate && d != 0) ent->MoveEntity(0, 0, rate * d / std::fabs(d));
}

// ---- Chaining, ending and freeing
// ----------------------------------------------------------------

void Action::AppendAction(Action* follow) {
  if (follow == nullptr || follow == this || WaitsBehind(follow, this)) return;
  UnlinkEverywhere(follow);
  next_actions.push_back(follow);
}

void Action::EndAction() {
  if (endact == 0) endact = 2;
}

void Action::FreeAction() {
  act = 0;
  // With nothing ended yet, a running or waiting action only finishes, so that its follow-ons
  // still start when it reaches the ended list. One that no pass will reach goes now.
  if (ended_list.empty() && Reachable(this)) return;
  UnlinkEverywhere(this);
  LiveActions().erase(this);
  delete this;
}

void Action::ActionsForgetEntity(const Entity* entity) {
  for (Action* action : LiveActions()) {
    if (action->ent != entity && action->target != entity) continue;
    action->act = 0;
    if (action->endact == 0) action->endact = 2;
    action->ent = nullptr;
    action->target = nullptr;
  }
}
