// The prop records; see props.h.
#include "game/props.h"

namespace {
template <class T>
std::shared_ptr<T> Join(TList<T>& list) {
  auto record = std::make_shared<T>();
  list.AddLast(record);
  return record;
}
}  // namespace

std::shared_ptr<TCandle> TCandle::Create() { return Join(list); }
std::shared_ptr<TTorch> TTorch::Create() { return Join(list); }
std::shared_ptr<TFireplace> TFireplace::Create() { return Join(list); }
std::shared_ptr<TGameModel> TGameModel::Create() { return Join(list); }
std::shared_ptr<TGameModelPlacement> TGameModelPlacement::Create() { return Join(list); }

void ClearPropLists() {
  TCandle::list.Clear();
  TTorch::list.Clear();
  TFireplace::list.Clear();
  TGameModel::list.Clear();
  TGameModelPlacement::list.Clear();
}
