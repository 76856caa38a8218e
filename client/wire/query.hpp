#pragma once
// A record written as the query of a request address: its fields in declared order as
// form-urlencoded key=value pairs joined by "&"; a field that is none adds nothing.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "wire/codec.hpp"

namespace qm::wire {

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a space becomes "+",
// every other byte is written as %XX.
void append_form_encoded(std::string& out, std::string_view text);

namespace detail {

template <class T>
std::string query_text(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    return v;
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(v);
  } else if constexpr (WireEnum<T>) {
    return std::string(enum_name(v));
  } else {
    std::string s;
    v.append_to(s);  // UUIDs, timestamps and dates in their text forms
    return s;
  }
}

template <class T>
void append_pair(std::string& query, std::string_view key, const T& v) {
  if constexpr (is_optional<T>::value) {
    if (!v) return;
    append_pair(query, key, *v);
  } else {
    if (!query.empty()) query += '&';
    append_form_encoded(query, key);
    query += '=';
    append_form_encoded(query, query_text(v));
  }
}

}  // namespace detail

// The pairs of the record, without "?": "before=…&limit=50", or empty when none is present.
template <WireRecord R>
std::string query_string(const R& q) {
  std::string out;
  std::apply([&](const auto&... f) { (detail::append_pair(out, f.key, q.*(f.member)), ...); }, R::wire_fields());
  return out;
}

// Appends the record's pairs to an address's query ("?" first, or "&" when the address
// already has a query); an address stays as it is when no pair is present.
template <WireRecord R>
void append_query(std::string& address, const R& q) {
  std::string pairs = query_string(q);
  if (pairs.empty()) return;
  auto mark = address.find('?');
  if (mark == std::string::npos)
    address += '?';
  else if (mark + 1 != address.size() && address.back() != '&')
    address += '&';
  address += pairs;
}

}  // namespace qm::wire
