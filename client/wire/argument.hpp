#pragma once
// Records read from a command's parsed arguments. They follow the held-value rules with one
// difference: an array form with more elements than its record takes is refused as
// "invalid length <count>, expected fewer elements in array", at any depth.

#include <expected>

#include "wire/json.hpp"

namespace qm::wire {

// The held-value message for a surplus of array elements, in the words of an argument.
Error surplus_as_argument(Error e);

template <class T>
std::expected<T, Error> from_argument(Value v) {
  auto r = from_held<T>(std::move(v));
  if (!r) return std::unexpected(surplus_as_argument(std::move(r.error())));
  return r;
}

}  // namespace qm::wire
