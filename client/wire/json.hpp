#pragma once
// The front door of the codec: read a value of any wire type from JSON text, JSON bytes or a
// held value, and write it as compact JSON.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "wire/codec.hpp"

namespace qm::wire {

// Reads T at the reader's position (leading whitespace skipped), leaving the reader after it.
template <class T>
bool read(Reader& r, T& out) {
  bool ok = Codec<T>::read(r, out);
  if (!ok) r.fix_position();
  return ok;
}

// A whole document: only whitespace may follow the value.
template <class T>
std::expected<T, Error> read_document(Reader& r) {
  T out{};
  if (!read(r, out) || !r.end()) return std::unexpected(r.take_error());
  return out;
}

template <class T>
std::expected<T, Error> from_text(std::string_view text) {
  Reader r(text);
  return read_document<T>(r);
}

template <class T>
std::expected<T, Error> from_bytes(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read_document<T>(r);
}

template <class T>
std::expected<T, Error> from_held(Value v) {
  T out{};
  Error err;
  if (!Codec<T>::read(std::move(v), out, err)) return std::unexpected(std::move(err));
  return out;
}

template <class T>
void write(std::string& out, const T& v) {
  Codec<T>::write(out, v);
}

template <class T>
std::string to_json(const T& v) {
  std::string out;
  Codec<T>::write(out, v);
  return out;
}

}  // namespace qm::wire
