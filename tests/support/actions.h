// Test clean-up for actions: deletes every action on the running and ended lists, with the
// follow-ons waiting behind them.
#pragma once

#include <vector>

#include "engine/scene/action.h"

inline void FreeEveryAction() {
  // An action freed while nothing has ended only finishes; a pass moves it (and the follow-ons it
  // starts) to the ended list, where the next round deletes it. Chains are short: a few rounds do.
  for (int round = 0; round < 100; ++round) {
    std::vector<Action*> all;
    const auto collect = [&](auto& self, const std::vector<Action*>& list) -> void {
      for (Action* a : list) {
        all.push_back(a);
        self(self, a->next_actions);
      }
    };
    collect(collect, Action::action_list);
    collect(collect, Action::ended_list);
    if (all.empty()) return;
    for (Action* a : all) a->FreeAction();
    Action::UpdateActions();
  }
}
