// TAction, TConstraint and TRigidBody: binding, the running-action mirror and forwarding to the
// command layer.
#include "binding/action.h"

#include <vector>

#include "binding/entity.h"
#include "engine/commands/commands.h"
#include "engine/commands/field_access.h"
#include "engine/scene/action.h"
#include "engine/scene/constraint.h"
#include "engine/scene/rigid_body.h"

const ActionMirrorPtr TAction::action_list = std::make_shared<ActionMirror>();

namespace {

constexpr int kRunningList = 1;  // the action class's list code of its running actions

// Member codes of the engine action.
constexpr int kAct = 2, kEnt = 3, kTarget = 4, kRate = 5, kA = 6, kB = 7, kC = 8;
constexpr int kEndAct = 11, kLifetime = 12;

int EngineActionCount() { return commands::StaticListSize(commands::kActionClass, kRunningList); }

void RebuildActionMirror() {
  std::vector<Action*> running;
  int index = 0;
  for (int i = EngineActionCount(); i > 0; --i)
    running.push_back(commands::StaticActionListAt(commands::kActionClass, kRunningList, &index));
  RebuildMirror(*TAction::action_list, running, [](Action* a) { return TAction::GetObject(a); });
  TAction::action_list_id = index;
}

}  // namespace

// ---- TAction ---------------------------------------------------------------------------------------

std::shared_ptr<TAction> TAction::CreateObject(Action* action) {
  auto w = Bind<TAction>(action);
  if (w) w->InitFields();
  return w;
}

std::shared_ptr<TAction> TAction::Wrapped(Action* action) {
  if (auto w = GetObject(action)) return w;
  return CreateObject(action);
}

void TAction::InitFields() {
  Action* e = instance;
  act = commands::ActionIntField(e, kAct);
  rate = commands::ActionFloatField(e, kRate);
  a = commands::ActionFloatField(e, kA);
  b = commands::ActionFloatField(e, kB);
  c = commands::ActionFloatField(e, kC);
  endact = commands::ActionIntField(e, kEndAct);
  lifetime = commands::ActionIntField(e, kLifetime);
  AddList_(action_list);
  exists = 1;
}

std::shared_ptr<TEntity> TAction::ent() const {
  return instance ? TEntity::GetObject(commands::ActionEntityField(instance, kEnt)) : nullptr;
}

std::shared_ptr<TEntity> TAction::target() const {
  return instance ? TEntity::GetObject(commands::ActionEntityField(instance, kTarget)) : nullptr;
}

void TAction::AddList_(const ActionMirrorPtr& list) {
  if (list != action_list) return;
  // The running index is in step when the mirror has seen every engine entry but the newest;
  // otherwise (world updates moved actions on) the mirror is rebuilt whole.
  if (action_list_id != EngineActionCount() - 1) {
    RebuildActionMirror();
    return;
  }
  auto w = GetObject(commands::StaticActionListAt(commands::kActionClass, kRunningList, &action_list_id));
  if (w && !action_list->Contains(w)) action_list->AddLast(w);
}

void TAction::CopyList_(const ActionMirrorPtr& list) {
  if (!list) return;
  list->Clear();
  if (list == action_list) RebuildActionMirror();
}

void CopyList(const ActionMirrorPtr& list) { TAction::CopyList_(list); }

void TAction::AppendAction(const std::shared_ptr<TAction>& other) {
  if (exists == 0 || !instance) return;
  commands::AppendAction(instance, GetInstance(other));
  // A follow-on leaves the running list until its leader finishes.
  RebuildActionMirror();
}

void TAction::EndAction() {
  if (exists != 0 && instance) commands::EndAction(instance);
}

void TAction::FreeAction() {
  if (exists == 0 || !instance || *act != 0) return;
  Action* engine_action = instance;
  if (action_list->Remove(shared_from_this()) && action_list_id > 0) --action_list_id;
  commands::FreeAction(engine_action);
  // Every wrapper made for the action goes with it; the address may come back for a new action.
  RetireAddress(engine_action);
}

void TAction::Retire() {
  act = endact = lifetime = nullptr;
  rate = a = b = c = nullptr;
  exists = 0;
  FamilyWrapper::Retire();
}

// ---- TConstraint and TRigidBody -------------------------------------------------------------------

namespace {

// The wrappers made of class W, so that FreeAll reaches those the caller still holds.
template <class W>
std::vector<std::weak_ptr<W>>& Made() {
  static std::vector<std::weak_ptr<W>> made;
  return made;
}

template <class W, class E>
std::shared_ptr<W> MakeTracked(E* address) {
  if (!address) return nullptr;
  auto w = std::make_shared<W>();
  w->instance = address;
  auto& made = Made<W>();
  // Those let go are dropped before the list would grow, so it stays within twice the live ones.
  if (made.size() == made.capacity()) std::erase_if(made, [](const std::weak_ptr<W>& m) { return m.expired(); });
  made.push_back(w);
  return w;
}

template <class W>
void ForgetMade() {
  for (const auto& m : Made<W>())
    if (auto w = m.lock()) w->instance = nullptr;
  Made<W>().clear();
}

}  // namespace

std::shared_ptr<TConstraint> TConstraint::CreateObject(Constraint* constraint) {
  return MakeTracked<TConstraint>(constraint);
}

void TConstraint::FreeAll() {
  ForgetMade<TConstraint>();
  while (!Constraint::constraint_list.empty()) commands::FreeConstraint(Constraint::constraint_list.back());
}

Constraint* TConstraint::GetInstance(const std::shared_ptr<TConstraint>& wrapper) {
  return wrapper ? wrapper->instance : nullptr;
}

std::shared_ptr<TConstraint> TConstraint::CreateConstraint(const std::shared_ptr<TEntity>& a,
                                                           const std::shared_ptr<TEntity>& b, float length) {
  return CreateObject(commands::CreateConstraint(TEntity::GetInstance(a), TEntity::GetInstance(b), length));
}

std::shared_ptr<TRigidBody> TRigidBody::CreateObject(RigidBody* body) { return MakeTracked<TRigidBody>(body); }

void TRigidBody::FreeAll() {
  ForgetMade<TRigidBody>();
  while (!RigidBody::rigid_body_list.empty()) commands::FreeRigidBody(RigidBody::rigid_body_list.back());
}

RigidBody* TRigidBody::GetInstance(const std::shared_ptr<TRigidBody>& wrapper) {
  return wrapper ? wrapper->instance : nullptr;
}

std::shared_ptr<TRigidBody> TRigidBody::CreateRigidBody(
    const std::shared_ptr<TEntity>& body, const std::shared_ptr<TEntity>& point1,
    const std::shared_ptr<TEntity>& point2, const std::shared_ptr<TEntity>& point3,
    const std::shared_ptr<TEntity>& point4) {
  return CreateObject(commands::CreateRigidBody(TEntity::GetInstance(body), TEntity::GetInstance(point1),
                                                TEntity::GetInstance(point2), TEntity::GetInstance(point3),
                                                TEntity::GetInstance(point4)));
}
