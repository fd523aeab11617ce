// Action: a small scripted behaviour attached to an entity (move or turn by an amount, move, turn,
// scale, fade or tint toward a goal, follow another entity, keep drifting). Every running action
// makes one step per Action::UpdateActions, which the world update calls once per frame, so rates
// are per update. Follow-on actions chained behind an action start in the pass in which their
// leader moves to the ended list.
//
// Lifetime: actions are heap objects made by CreateAction and deleted only by FreeAction. An action
// refers to its entity and target without owning them; freeing an entity finishes at once every
// action that names it (ActionsForgetEntity) and clears those references.
//
// Member order is part of the interface: the command layer reaches members by their 1-based
// position, statics counted (action_list 1, act 2 ... next_actions 9, ended_list 10, endact 11,
// lifetime 12).
#pragma once

#include <vector>

class Entity;

// Action codes (act): move by, turn by, vector, move to, turn to, scale to, fade to, tint to,
// track by point, track by distance, Newtonian.
inline constexpr int kActionMoveBy = 1;
inline constexpr int kActionTurnBy = 2;
inline constexpr int kActionVector = 3;
inline constexpr int kActionMoveTo = 4;
inline constexpr int kActionTurnTo = 5;
inline constexpr int kActionScaleTo = 6;
inline constexpr int kActionFadeTo = 7;
inline constexpr int kActionTintTo = 8;
inline constexpr int kActionTrackByPoint = 9;
inline constexpr int kActionTrackByDistance = 10;
inline constexpr int kActionNewtonian = 11;

class Action {
 public:
  // Running actions, in creation order; follow-ons are appended when they start.
  static std::vector<Action*> action_list;
  // Kind: 1 move by, 2 turn by, 3 vector, 4 move to, 5 turn to, 6 scale to, 7 fade to, 8 tint to,
  // 9 track by point, 10 track by distance, 11 Newtonian; 0 once finished.
  int act = 0;
  Entity* ent = nullptr;
  Entity* target = nullptr;  // the entity followed (kinds 9 and 10)
  float rate = 0;            // speed per update, or the factor of kind 11
  float a = 0, b = 0, c = 0;
  std::vector<Action*> next_actions;  // follow-ons, in the order appended
  // Finished actions, in the order they finished; they stay until FreeAction.
  static std::vector<Action*> ended_list;
  int endact = 0;    // 0 running, 1 finished by itself, 2 ended from outside
  int lifetime = 0;  // updates since it started; 0 once it reaches the ended list

  // A new running action appended to action_list. The caller frees it with FreeAction.
  static Action* CreateAction(Entity* ent, int act, Entity* target, float a, float b, float c,
                              float rate);
  // One step of every running action, front to back; actions appended during the pass (the
  // follow-ons of actions that finish) are stepped in the same pass.
  static void UpdateActions();
  // The first action of the list, or none when it is empty.
  static Action* FirstAction(const std::vector<Action*>& list);

  // Chains follow behind this action. The follow-on is first taken off every list it is on
  // (running, ended, any leader's follow-ons). An action cannot follow itself, nor an action
  // that already waits behind it (the chain would loop).
  void AppendAction(Action* follow);
  // Ends the action from outside: it makes one more step, then finishes (endact 2).
  void EndAction();
  // Finishes the action (act 0). An ended action, and any action while others have ended, is
  // taken off every list (running, ended, any leader's follow-ons) and deleted; its own follow-ons
  // are forgotten, not freed. While no action has ended, a running or waiting action stays: it
  // reaches the ended list at its next pass, starting its follow-ons, and stays there until freed
  // again. An action on no list is deleted at once.
  void FreeAction();

  // Called when an entity is freed: every action not yet freed (running, ended, waiting as a
  // follow-on, or on no list after its leader was freed) whose entity or target it is finishes at
  // once, without a further step, and forgets both entities.
  static void ActionsForgetEntity(const Entity* entity);

 private:
  Action() = default;
  // One step of the action's kind; answers false when the goal is reached (no step made).
  bool Step();
  void TrackByPoint();
  void TrackByDistance();
  void Newtonian();
};
