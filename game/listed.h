// A game record kept in its class's `list` in creation order: `Create` makes one and appends it.
#pragma once

#include <memory>

#include "framework/runtime.h"
#include "framework/tlist.h"

template <class T>
class Listed : public Object {
 public:
  static std::shared_ptr<T> Create() {
    auto record = std::make_shared<T>();
    list.AddLast(record);
    return record;
  }
  inline static TList<T> list;
};
