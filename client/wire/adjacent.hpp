#pragma once
// Unions tagged beside their content: an object of two members, the tag ("t") and the
// content ("d"), in either order, or the array [tag, content]. A union declares them as
// union.hpp's unions do, with the content key added:
//
//   struct Event {
//     std::variant<Ready, Unit<"variant Event::Ack">, TypingStart> value;
//     static constexpr std::string_view wire_name = "Event";
//     static constexpr std::string_view wire_tag = "t";
//     static constexpr std::string_view wire_content = "d";
//     static constexpr std::array<std::string_view, 3> wire_variants{"ready", "ack", "typing"};
//   };
//
// Alternatives are Units (no content: none is written, null is accepted), Carrying values (the
// content is that value) and records (struct variants: the content is an object). Content
// that follows the tag is read straight into its variant; content that comes first is held
// and read once the tag is known.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "wire/nested.hpp"
#include "wire/union.hpp"
#include "wire/variants.hpp"

namespace qm::wire {

template <class U>
concept AdjacentlyTagged = WireTaggedUnion<U> && requires {
  { U::wire_content } -> std::convertible_to<std::string_view>;
};

// The tags of a union as a unit enumeration: a tag reads with the enumeration rules (a name,
// or an object whose one key is the name) and fails with the list of every tag.
template <WireTaggedUnion U>
struct TagsOf {
  enum class Tag : int {};
  friend constexpr auto wire_enum(Tag) { return EnumNames<U::wire_variants.size()>{U::wire_name, U::wire_variants}; }
};

template <AdjacentlyTagged U>
struct Codec<U> {
  using Variant = decltype(U::value);
  using Tag = typename TagsOf<U>::Tag;
  static constexpr std::size_t count = std::variant_size_v<Variant>;
  static_assert(U::wire_variants.size() == count, "one tag text per alternative");

  static const std::string& expected() {
    static const std::string s = "adjacently tagged enum " + std::string(U::wire_name);
    return s;
  }

  template <std::size_t I>
  static bool content_text(Reader& r, U& out) {
    using Alt = std::variant_alternative_t<I, Variant>;
    auto& alt = out.value.template emplace<I>();
    if constexpr (is_unit<Alt>::value) {
      int c = r.peek_ws();
      if (c < 0) return r.fail_peek(std::string(msg::eof_value));
      if (c != 'n') return r.invalid_type(unit_expected<Alt>());
      r.eat();
      return r.read_ident("ull");
    } else if constexpr (is_carrying<Alt>::value) {
      return Codec<typename is_carrying<Alt>::carried>::read(r, alt.value);
    } else {
      return read_struct_object(r, alt);
    }
  }
  template <std::size_t I>
  static bool content_held(Value&& v, U& out, Error& err) {
    using Alt = std::variant_alternative_t<I, Variant>;
    auto& alt = out.value.template emplace<I>();
    if constexpr (is_unit<Alt>::value) {
      return v.is_null() || held_invalid_type(v, unit_expected<Alt>(), err);
    } else if constexpr (is_carrying<Alt>::value) {
      return Codec<typename is_carrying<Alt>::carried>::read(std::move(v), alt.value, err);
    } else {
      return read_struct_object(std::move(v), alt, err);
    }
  }
  // The variant when no content member came: only units do without one.
  template <std::size_t I>
  static bool without_content(U& out) {
    if constexpr (is_unit<std::variant_alternative_t<I, Variant>>::value) {
      out.value.template emplace<I>();
      return true;
    } else {
      return false;
    }
  }
  struct Ops {
    bool (*text)(Reader&, U&);
    bool (*held)(Value&&, U&, Error&);
    bool (*bare)(U&);
  };
  static constexpr auto ops = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Ops, count>{Ops{&content_text<I>, &content_held<I>, &without_content<I>}...};
  }(std::make_index_sequence<count>{});
  static const Ops& at(int index) { return ops[static_cast<std::size_t>(index)]; }

  static bool read_map(Reader& r, U& out) {
    int index = -1;
    bool have_content = false;
    Value held;
    bool ok = r.for_each_member([&](std::string_view key) {
      bool is_tag = key == U::wire_tag;
      bool is_content = key == U::wire_content;
      if (is_tag && index >= 0) return r.fail_later(duplicate_field(U::wire_tag));
      if (is_content && have_content) return r.fail_later(duplicate_field(U::wire_content));
      if (!r.object_colon()) return false;
      if (is_tag) {
        Tag tag{};
        if (!Codec<Tag>::read(r, tag)) return false;
        index = static_cast<int>(tag);
        Error err;
        // Held content is read as soon as its tag is known; its faults stand where the tag ended.
        if (have_content && !at(index).held(std::exchange(held, Value{}), out, err)) {
          r.fail_with(std::move(err));
          r.fix_position();
          return false;
        }
      } else if (is_content) {
        have_content = true;
        if (!(index >= 0 ? at(index).text(r, out) : r.read_value(held))) return false;
      } else if (!r.skip_value()) {
        return false;
      }
      return true;
    });
    if (!ok) return false;
    if (index < 0) return r.fail_later(missing_field(U::wire_tag));
    return have_content || at(index).bare(out) || r.fail_later(missing_field(U::wire_content));
  }

  // [tag, content]: the tag a string, the content always present.
  static bool read_seq(Reader& r, U& out) {
    bool first = true;
    int e = r.next_element(first);
    if (e < 0) return false;
    if (e == 0) return r.fail_later(invalid_length(0, expected()));
    int c = r.peek_ws();
    if (c != '"') return r.invalid_type("variant identifier");
    r.eat();
    std::string_view text;
    if (!r.read_string_view(text)) return false;
    int index = Codec<Tag>::find(text);
    if (index < 0) return r.fail_here(Codec<Tag>::unknown(text));
    e = r.next_element(first);
    if (e < 0) return false;
    if (e == 0) return r.fail_later(invalid_length(1, expected()));
    return at(index).text(r, out);
  }

  static bool read(Reader& r, U& out) {
    return read_map_or_seq(r, expected(), [&](bool is_map) { return is_map ? read_map(r, out) : read_seq(r, out); });
  }

  // From a held value, with the same rules as from text.
  static bool read(Value&& v, U& out, Error& err) {
    if (auto* arr = v.get_if<Value::Array>()) {
      if (arr->size() != 2) return held_fail(err, invalid_length(arr->size(), expected()));
      auto* text = (*arr)[0].get_if<std::string>();
      if (!text) return held_invalid_type((*arr)[0], "variant identifier", err);
      int index = Codec<Tag>::find(*text);
      if (index < 0) return held_fail(err, Codec<Tag>::unknown(*text));
      return at(index).held(std::move((*arr)[1]), out, err);
    }
    auto* obj = v.get_if<Value::Object>();
    if (!obj) return held_invalid_type(v, expected(), err);
    Value* content = nullptr;
    int index = -1;
    for (auto& [key, value] : *obj) {
      if (key == U::wire_tag) {
        if (index >= 0) return held_fail(err, duplicate_field(U::wire_tag));
        Tag tag{};
        if (!Codec<Tag>::read(std::move(value), tag, err)) return false;
        index = static_cast<int>(tag);
        if (content && !at(index).held(std::move(*content), out, err)) return false;
      } else if (key == U::wire_content) {
        if (content) return held_fail(err, duplicate_field(U::wire_content));
        content = &value;
        if (index >= 0 && !at(index).held(std::move(value), out, err)) return false;
      }
    }
    if (index < 0) return held_fail(err, missing_field(U::wire_tag));
    return content || at(index).bare(out) || held_fail(err, missing_field(U::wire_content));
  }

  // {"t":"<name>","d":<content>}, or {"t":"<name>"} for a variant without data.
  static void write(std::string& o, const U& u) {
    o += "{\"";
    o += U::wire_tag;
    o += "\":";
    write_string(o, U::wire_variants[u.value.index()]);
    std::visit(
        [&](const auto& alt) {
          using Alt = std::remove_cvref_t<decltype(alt)>;
          if constexpr (!is_unit<Alt>::value) {
            o += ",\"";
            o += U::wire_content;
            o += "\":";
            if constexpr (is_carrying<Alt>::value)
              Codec<typename is_carrying<Alt>::carried>::write(o, alt.value);
            else
              Codec<Alt>::write(o, alt);
          }
        },
        u.value);
    o += '}';
  }
};

}  // namespace qm::wire
