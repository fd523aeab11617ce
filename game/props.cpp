// The prop records; see props.h.
#include "game/props.h"

void ClearPropLists() {
  TCandle::list.Clear();
  TTorch::list.Clear();
  TFireplace::list.Clear();
  TGameModel::list.Clear();
  TGameModelPlacement::list.Clear();
}
