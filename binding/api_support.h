// What the procedural commands share: a method command on no object does nothing and answers
// the zero of its result (0, no object, ""). Only the api_*.cpp files include this.
#pragma once

#include <memory>

namespace api {

template <class W, class F>
auto With(const std::shared_ptr<W>& receiver, F&& call) -> decltype(call(*receiver)) {
  using Result = decltype(call(*receiver));
  if (!receiver) return Result();
  return call(*receiver);
}

}  // namespace api
