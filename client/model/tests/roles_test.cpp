// Roles and permission overwrites: exact 64-bit permission sets, signed 32-bit positions.

#include <gtest/gtest.h>

#include "model/roles.hpp"
#include "model/tests/model_check.hpp"

namespace qm::model {
namespace {

using testing::at;
using testing::expect_all;
using testing::round_trips;

constexpr const char* kId = "44444444-4444-4444-4444-444444444444";

// The middle text goes in raw before the closing brace, so it must be empty or begin with a comma.
// Since id and name are already there, a row that needs either one missing has to spell out its
// own object.
std::string role(std::string_view middle) {
  return std::string(R"({"id":")") + kId + R"(","name":"관리자")" + std::string(middle) + "}";
}

// The input is out of order, spaced out and carries an unknown `description`. The expected text
// has the members in fixed order and drops the unknown one. 18446744073709551615 is 2^64-1, which
// a double can't hold, so passing through floating point would change the digits. -2147483648 is
// the lowest 32-bit value.
TEST(Role, FullRecordFromEveryInput) {
  round_trips<Role>(R"({ "managed_by" : "55555555-5555-5555-5555-555555555555", "is_default": false,)"
                    R"( "permissions": 18446744073709551615, "position": -2147483648, "color": 16777215,)"
                    R"( "name": "봇", "id": "44444444-4444-4444-4444-444444444444", "description": {"x": [1]} })",
                    R"({"id":"44444444-4444-4444-4444-444444444444","name":"봇","color":16777215,)"
                    R"("position":-2147483648,"permissions":18446744073709551615,"is_default":false,)"
                    R"("managed_by":"55555555-5555-5555-5555-555555555555"})");
}

// Each row pairs an input with its exact outcome: "OK " and the record written again, or "ERR "
// and the message with its position.
TEST(Role, Fields) {
  // Three inputs share this outcome: an object without `managed_by`, an array of six and an array
  // of seven. An absent `managed_by` is therefore written as null, not left out.
  const std::string bare =
      std::string(R"(OK {"id":")") + kId +
      R"(","name":"관리자","color":null,"position":3,"permissions":8,"is_default":true,"managed_by":null})";
  // Stops just before `is_default`. Six elements are enough, because only the last may be absent,
  // yet the message still speaks of all 7.
  const std::string five = std::string(R"([")") + kId + R"(","n",null,1,0])";
  // `color` and `managed_by` are missing here too, but only `is_default` is an error.
  const std::string no_default = role(R"(,"position":0,"permissions":0)");
  // The value is inserted as raw JSON, so a string needs its own quotes. 18446744073709551616 is
  // one past the 64-bit limit and gets read as floating point, which makes it a type error. -1 is
  // still an integer, so it is a value error.
  auto permissions = [](std::string_view v) {
    return role(R"(,"position":0,"is_default":false,"permissions":)" + std::string(v));
  };
  // One step outside either 32-bit limit, 2147483648 or -2147483649, is still read as an integer,
  // so the message quotes it exactly and calls it an invalid value, not an invalid type.
  auto position = [](std::string_view v) {
    return role(R"(,"is_default":false,"permissions":0,"position":)" + std::string(v));
  };
  // In the row without `id`, `name` is missing as well and the first of the two is named, at
  // column 58, the closing brace. A second `color` is refused even though the first was null.
  expect_all<Role>({
      {role(R"(,"color":null,"position":3,"permissions":8,"is_default":true)"), bare},
      {std::string(R"([")") + kId + R"(","관리자",null,3,8,true])", bare},
      {std::string(R"([")") + kId + R"(","관리자",null,3,8,true,null])", bare},
      {five, "ERR invalid length 5, expected struct Role with 7 elements" + at(five)},
      {no_default, "ERR missing field `is_default`" + at(no_default)},
      {R"({"color":1,"position":0,"permissions":0,"is_default":true})", "ERR missing field `id` at line 1 column 58"},
      {role(R"(,"color":null,"position":0,"permissions":0,"is_default":true,"color":1)"),
       "ERR duplicate field `color`" +
           at(role(R"(,"color":null,"position":0,"permissions":0,"is_default":true,"color":1)"), R"("color")")},
      {permissions("18446744073709551615"),
       std::string(R"(OK {"id":")") + kId +
           R"(","name":"관리자","color":null,"position":0,"permissions":18446744073709551615,"is_default":false,"managed_by":null})"},
      {permissions("18446744073709551616"), "ERR invalid type: floating point `18446744073709552000.0`, expected u64" +
                                                at(permissions("18446744073709551616"), "6")},
      {permissions("-1"), "ERR invalid value: integer `-1`, expected u64" + at(permissions("-1"), "-1")},
      {permissions("1.0"), "ERR invalid type: floating point `1.0`, expected u64" + at(permissions("1.0"), "1.0")},
      {permissions(R"("8")"), R"(ERR invalid type: string "8", expected u64)" + at(permissions(R"("8")"), R"("8")")},
      {position("-1"),
       std::string(R"(OK {"id":")") + kId +
           R"(","name":"관리자","color":null,"position":-1,"permissions":0,"is_default":false,"managed_by":null})"},
      {position("2147483648"),
       "ERR invalid value: integer `2147483648`, expected i32" + at(position("2147483648"), "8")},
      {position("-2147483649"),
       "ERR invalid value: integer `-2147483649`, expected i32" + at(position("-2147483649"), "9")},
  });
}

// Both masks are required and take the full 64 bits. They may overlap: one row sets every bit in
// both, another has allow 3 and deny 1, and both are accepted unchanged.
TEST(PermissionOverwrite, Fields) {
  const std::string target = R"("target_id":"66666666-6666-6666-6666-666666666666")";
  const std::string everyone = R"({"kind":"everyone",)" + target + R"(,"allow":1,"deny":0})";
  const std::string no_deny = R"({"kind":"user",)" + target + R"(,"allow":1024})";
  // `{"role":null}` is read as the plain name and written back as `"role"`. In the array of three,
  // column 49 is the closing bracket, where the missing fourth element is noticed.
  expect_all<PermissionOverwrite>({
      {R"({"deny":0,"allow":1024,"note":"x",)" + target + R"(,"kind":"user"})",
       R"(OK {"kind":"user",)" + target + R"(,"allow":1024,"deny":0})"},
      {R"({"kind":{"role":null},)" + target + R"(,"allow":18446744073709551615,"deny":18446744073709551615})",
       R"(OK {"kind":"role",)" + target + R"(,"allow":18446744073709551615,"deny":18446744073709551615})"},
      {R"(["role","66666666-6666-6666-6666-666666666666",3,1])",
       R"(OK {"kind":"role",)" + target + R"(,"allow":3,"deny":1})"},
      {everyone, "ERR unknown variant `everyone`, expected `role` or `user`" + at(everyone, R"(everyone")")},
      {no_deny, "ERR missing field `deny`" + at(no_deny)},
      {R"(["role","66666666-6666-6666-6666-666666666666",3])",
       "ERR invalid length 3, expected struct PermissionOverwrite with 4 elements at line 1 column 49"},
  });
  // A required enumeration refuses null and numbers; a held value names what it found.
  testing::expect_split<PermissionOverwrite>(R"({"kind":null})", "ERR expected value at line 1 column 9",
                                             "ERR invalid type: null, expected string or map");
  // Column 9 is the first character after `{"kind":`, so reading from text stops there with the
  // same message for 1 as for null.
  testing::expect_split<PermissionOverwrite>(R"({"kind":1})", "ERR expected value at line 1 column 9",
                                             "ERR invalid type: integer `1`, expected string or map");
}

}  // namespace
}  // namespace qm::model
