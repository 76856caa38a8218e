#pragma once
// Named, ordered lists that the interface receives whole after every change: organisation
// units, channel categories and each user's sidebar sections. POST path creates a record
// (at the end of its siblings), PATCH path/{id} renames or moves it (its siblings renumbered),
// DELETE path/{id} removes it; each change sends `event` with the whole list.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "testserver/demo/directory.hpp"

namespace qm::testserver::demo {

struct Ordered {
  std::string path;
  std::string kind;
  std::string event;
  // Kept per user (sections): each user has a list of his own and hears only its changes.
  bool per_user = false;
  std::optional<Permission> permission;
  std::string_view label;  // how a message names the record's name ("부서 이름")
  std::string_view not_found;
  // The member of a record that groups siblings (units under their parent); empty: one list.
  std::string_view parent_key;
  // Checks and fills the members other than name and position from the body (a create when
  // `before` is null); the reply to answer when refused.
  std::function<std::optional<Reply>(Demo&, const Call&, Value& record, const Value& body, const Value* before)> fill;
  // Before a record is removed: refuses, or clears what pointed at it.
  std::function<std::optional<Reply>(Demo&, const Call&, const Value& record)> removing;
};

void add_ordered(Demo& demo, Ordered ordered);

// The list as the event and the snapshot carry it, for `user` when kept per user.
Value ordered_list(Demo& demo, const Ordered& ordered, const std::string& user);

}  // namespace qm::testserver::demo
