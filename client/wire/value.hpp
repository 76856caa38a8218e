#pragma once
// A held JSON value: parsed and kept before it is known which record it holds. Numbers keep
// the kind the reader found; objects keep their members in input order, repeats included.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "wire/error.hpp"

namespace qm::wire {

class Value {
 public:
  struct Null {
    bool operator==(const Null&) const = default;
  };
  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Object = std::vector<Member>;
  using Storage = std::variant<Null, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;

  Value() = default;
  Value(Null) {}
  Value(bool b) : v_(b) {}
  Value(std::uint64_t u) : v_(u) {}
  Value(std::int64_t i) : v_(i) {}  // negative integers only, as the reader produces them
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  bool is_null() const { return std::holds_alternative<Null>(v_); }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(v_);
  }
  template <class T>
  T& as() {
    return std::get<T>(v_);
  }
  template <class T>
  const T& as() const {
    return std::get<T>(v_);
  }
  template <class T>
  T* get_if() {
    return std::get_if<T>(&v_);
  }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&v_);
  }
  Storage& storage() { return v_; }
  const Storage& storage() const { return v_; }

  // "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"",
  // "sequence" or "map": what a message says was found.
  std::string describe() const;

  bool operator==(const Value&) const = default;

 private:
  Storage v_;
};

// Parses one whole JSON document (only whitespace may follow) into a held value.
std::expected<Value, Error> parse_value(std::string_view text);
// Compact JSON of a held value, members in their kept order.
void write_value(std::string& out, const Value& v);

}  // namespace qm::wire
