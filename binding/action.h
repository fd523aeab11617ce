// TAction, TConstraint and TRigidBody: the wrappers of the engine's scripted entity actions and
// its simple physics.
//
// TAction has its own instance map and a mirror of the engine's running-action list. Its pointer
// fields aim at the engine action's members; the acting entity and the target are read at each
// call (ent(), target()), because the engine clears them when that entity is freed, so they
// never hand out the wrapper of a gone entity.
//
// Lifetime: an action wrapper is live (exists 1) from InitFields until FreeAction frees its
// finished action; from then on it reads 0 and crosses to the engine as no object. The engine
// frees actions only when asked, so nothing else retires them.
//
// TConstraint and TRigidBody are plain holders of an engine address: no map, and they live as
// long as the caller keeps them. The API has no call that frees a constraint or a rigid body: the
// world clear of entities frees them all (FreeAll), and every wrapper made reads no object from
// then on; the engine frees what is left at exit.
#pragma once

#include <memory>

#include "binding/wrapper.h"

class Action;
class Constraint;
class RigidBody;
class TAction;
class TEntity;

using ActionMirror = TList<TAction>;
using ActionMirrorPtr = std::shared_ptr<ActionMirror>;

class TAction : public FamilyWrapper<TAction, Action> {
 public:
  int* act = nullptr;       // the kind, 1 to 11 while running, 0 once finished
  float* rate = nullptr;
  float *a = nullptr, *b = nullptr, *c = nullptr;
  int* endact = nullptr;
  int* lifetime = nullptr;
  int exists = 0;

  // The wrapper of the acting entity and of the target, no object when there is none or it has
  // no wrapper.
  std::shared_ptr<TEntity> ent() const;
  std::shared_ptr<TEntity> target() const;

  // The mirror of the engine's running actions and its running index.
  static const ActionMirrorPtr action_list;
  static inline int action_list_id = 0;

  // A new wrapper for the engine action, filed and bound; no object for null.
  static std::shared_ptr<TAction> CreateObject(Action* action);
  // The map's wrapper for the engine action, else a new one; no object for null.
  static std::shared_ptr<TAction> Wrapped(Action* action);
  void InitFields();
  // For the action mirror: appends the wrapper of the engine list's next action (by the running
  // index) when it has one. Any other list is left alone.
  static void AddList_(const ActionMirrorPtr& list);
  // Clears the list; the action mirror is then refilled from the engine list, index restarted.
  static void CopyList_(const ActionMirrorPtr& list);

  // The other action joins this action's follow-ons.
  void AppendAction(const std::shared_ptr<TAction>& other);
  void EndAction();
  // Frees a finished action (kind 0): it leaves the mirror, the engine frees it and the wrapper
  // retires. A running action, or a wrapper already freed, is left as it is.
  void FreeAction();

  void Retire() override;
};

// Module-level forms for the action mirror.
void CopyList(const ActionMirrorPtr& list);

class TConstraint : public Object {
 public:
  Constraint* instance = nullptr;

  // A wrapper of the address; no object for null.
  static std::shared_ptr<TConstraint> CreateObject(Constraint* constraint);
  static Constraint* GetInstance(const std::shared_ptr<TConstraint>& wrapper);
  // Keeps the two entities at length apart (no object passes 0 to the engine).
  static std::shared_ptr<TConstraint> CreateConstraint(const std::shared_ptr<TEntity>& a,
                                                       const std::shared_ptr<TEntity>& b, float length);
  // Frees every engine constraint; the wrappers still held forget their address first.
  static void FreeAll();
};

class TRigidBody : public Object {
 public:
  RigidBody* instance = nullptr;

  static std::shared_ptr<TRigidBody> CreateObject(RigidBody* body);
  static RigidBody* GetInstance(const std::shared_ptr<TRigidBody>& wrapper);
  // The body follows the frame of the four points (no object passes 0 to the engine).
  static std::shared_ptr<TRigidBody> CreateRigidBody(
      const std::shared_ptr<TEntity>& body, const std::shared_ptr<TEntity>& point1,
      const std::shared_ptr<TEntity>& point2, const std::shared_ptr<TEntity>& point3,
      const std::shared_ptr<TEntity>& point4);
  // Frees every engine rigid body; the wrappers still held forget their address first.
  static void FreeAll();
};
