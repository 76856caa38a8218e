#pragma once
// A field of a change request with three states: not given (the value stays as it is),
// cleared (null), or set to a value. Read from a record, an absent key is "not given" (declare
// the field `defaulted`) and null is "cleared"; written with Omit::IfNone, a field not given
// leaves its key out, a cleared one writes null.

#include <optional>
#include <string>
#include <utility>

#include "wire/codec.hpp"

namespace qm::wire {

template <class T>
class Patch {
 public:
  Patch() = default;  // not given
  static Patch cleared() {
    Patch p;
    p.given_ = true;
    return p;
  }
  static Patch set(T v) {
    Patch p;
    p.given_ = true;
    p.value_ = std::move(v);
    return p;
  }

  bool given() const { return given_; }
  bool is_cleared() const { return given_ && !value_; }
  // The value when set; none when cleared or not given.
  const std::optional<T>& value() const { return value_; }
  // For the writer's omission rule: a Patch counts as none when it is not given.
  bool has_value() const { return given_; }

  bool operator==(const Patch&) const = default;

 private:
  bool given_ = false;
  std::optional<T> value_;
};

template <class T>
struct Codec<Patch<T>> {
  static bool read(Reader& r, Patch<T>& out) {
    std::optional<T> v;
    if (!Codec<std::optional<T>>::read(r, v)) return false;
    out = v ? Patch<T>::set(std::move(*v)) : Patch<T>::cleared();
    return true;
  }
  static bool read(Value&& held, Patch<T>& out, Error& err) {
    std::optional<T> v;
    if (!Codec<std::optional<T>>::read(std::move(held), v, err)) return false;
    out = v ? Patch<T>::set(std::move(*v)) : Patch<T>::cleared();
    return true;
  }
  // A Patch not given is left out by its record; standing alone it has no form but null.
  static void write(std::string& o, const Patch<T>& v) { Codec<std::optional<T>>::write(o, v.value()); }
};

}  // namespace qm::wire
