#pragma once
// Reading a command's arguments by their camelCase keys, with the texts the interface gets
// when one cannot be read: "invalid args `key` for command `name`: <detail>".

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "commands/invocation.hpp"
#include "wire/argument.hpp"
#include "wire/json.hpp"

namespace qm::desktop::commands {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail);

class Args {
 public:
  explicit Args(const Invocation& inv) : inv_(inv) {}

  // A required argument: absent is an error.
  template <class T>
  std::expected<T, std::string> required(std::string_view key) const {
    const wire::Value* v = nullptr;
    if (auto e = lookup(key, v); !e.empty()) return std::unexpected(std::move(e));
    if (!v) return std::unexpected(invalid_args(key, inv_.command, missing(key)));
    return read<T>(key, *v);
  }

  // An optional argument: absent or null is none.
  template <class T>
  std::expected<std::optional<T>, std::string> optional(std::string_view key) const {
    const wire::Value* v = nullptr;
    if (auto e = lookup(key, v); !e.empty()) return std::unexpected(std::move(e));
    if (!v || v->is_null()) return std::optional<T>{};
    auto r = read<T>(key, *v);
    if (!r) return std::unexpected(std::move(r.error()));
    return std::optional<T>(std::move(*r));
  }

 private:
  // Finds the key's value (the last one when repeated, as a JSON map keeps it); the error
  // text when the call carries raw bytes or its arguments are not an object.
  std::string lookup(std::string_view key, const wire::Value*& out) const;
  std::string missing(std::string_view key) const;

  template <class T>
  std::expected<T, std::string> read(std::string_view key, const wire::Value& v) const {
    auto r = wire::from_argument<T>(v);
    if (!r) return std::unexpected(invalid_args(key, inv_.command, r.error().message));
    return std::move(*r);
  }

  const Invocation& inv_;
};

template <class T>
struct is_optional_arg : std::false_type {};
template <class T>
struct is_optional_arg<std::optional<T>> : std::true_type {};

// Reads a command's arguments in the order given and stops at the first that cannot be read;
// a std::optional<T> is an optional argument:
//   auto args = read_args<wire::Uuid, std::optional<wire::Uuid>>(inv, "channelId", "before");
template <class... T, class... Key>
  requires(sizeof...(T) == sizeof...(Key))
std::expected<std::tuple<T...>, std::string> read_args(const Invocation& inv, Key... keys) {
  Args args(inv);
  std::tuple<T...> out;
  std::string error;
  auto one = [&]<class V>(V& slot, std::string_view key) {
    if (!error.empty()) return;
    if constexpr (is_optional_arg<V>::value) {
      auto r = args.optional<typename V::value_type>(key);
      if (r)
        slot = std::move(*r);
      else
        error = std::move(r.error());
    } else {
      auto r = args.required<V>(key);
      if (r)
        slot = std::move(*r);
      else
        error = std::move(r.error());
    }
  };
  std::apply([&](auto&... slots) { (one(slots, std::string_view(keys)), ...); }, out);
  if (!error.empty()) return std::unexpected(std::move(error));
  return out;
}

}  // namespace qm::desktop::commands
