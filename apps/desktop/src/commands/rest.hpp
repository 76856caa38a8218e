#pragma once
// The frame of the commands that make one REST call: take the signed-in client, run the call
// on the blocking pool, and answer with the reply record written as JSON or a CommandError.
// Arguments are read before, so an argument error comes before the login check.

#include <algorithm>
#include <cstddef>
#include <expected>
#include <tuple>
#include <type_traits>
#include <utility>

#include "commands/args.hpp"
#include "commands/context.hpp"
#include "commands/dispatch.hpp"

namespace qm::desktop::commands {

// A call's result as the interface receives it: the record as JSON, null for calls without a
// reply record (including the raw reply bytes of a deletion), or the mapped error.
template <class T>
Outcome answer(const std::expected<T, api::ClientError>& r) {
  if (!r) return rejected(CommandError::from_client_error(r.error()));
  if constexpr (std::is_void_v<T> || std::is_same_v<T, std::vector<std::uint8_t>>)
    return resolved_null();
  else
    return resolved(*r);
}

// `call` takes the client copy (const api::ApiClient&) and returns std::expected<T, ClientError>.
template <class Call>
runtime::Task<Outcome> rest_call(Context& ctx, Call call) {
  auto client = co_await current_client(ctx.state);
  if (!client) co_return rejected(client.error());
  // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
  auto work = [client = std::move(*client), call = std::move(call)] { return call(client); };
  auto result = co_await ctx.rt.blocking(std::move(work));
  co_return answer(result);
}

// An argument key as a template argument.
template <std::size_t N>
struct Key {
  char text[N];
  constexpr Key(const char (&s)[N]) { std::copy_n(s, N, text); }
};

template <class F>
struct CallArgs;
template <class R, class... A>
struct CallArgs<R (api::ApiClient::*)(A...) const> {
  using type = std::tuple<std::remove_cvref_t<A>...>;
};

template <class... T>
std::expected<std::tuple<T...>, std::string> read_call_args(const Invocation& inv, std::type_identity<std::tuple<T...>>,
                                                            auto... keys) {
  return read_args<T...>(inv, keys...);
}

// A command that is one call of an ApiClient operation: its arguments are the operation's
// parameters, read under `Keys` in order (a std::optional parameter is an optional argument).
//   {"open_dm", &rest<&api::ApiClient::open_dm, "userId">}
template <auto Call, Key... Keys>
runtime::Task<Outcome> rest(Context& ctx, Invocation& inv) {
  using Tuple = typename CallArgs<decltype(Call)>::type;
  static_assert(std::tuple_size_v<Tuple> == sizeof...(Keys), "one key for each parameter");
  auto args = read_call_args(inv, std::type_identity<Tuple>{}, std::string_view(Keys.text)...);
  if (!args) co_return rejected_text(args.error());
  auto call = [args = std::move(*args)](const api::ApiClient& c) {
    return std::apply([&c](const auto&... a) { return (c.*Call)(a...); }, args);
  };
  co_return co_await rest_call(ctx, std::move(call));
}

}  // namespace qm::desktop::commands
