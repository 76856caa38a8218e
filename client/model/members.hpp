#pragma once
// Members of the organisation: the account, held roles, presence flags and the directory
// card with its custom status and do-not-disturb settings.

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/people.hpp"
#include "wire/codec.hpp"

namespace qm::model {

using wire::Timestamp;

// The custom status a user has set; kept as received, never checked against the clock.
struct UserStatus {
  std::string emoji;
  std::string text;
  std::optional<Timestamp> expires_at;

  static constexpr std::string_view wire_name = "UserStatus";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("emoji", &UserStatus::emoji), field("text", &UserStatus::text),
                      field("expires_at", &UserStatus::expires_at)};
  }
  bool operator==(const UserStatus&) const = default;
};

// The daily do-not-disturb window; both ends are opaque text as the server sent them.
struct DndSchedule {
  std::string start;
  std::string end;

  static constexpr std::string_view wire_name = "DndSchedule";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("start", &DndSchedule::start), field("end", &DndSchedule::end)};
  }
  bool operator==(const DndSchedule&) const = default;
};

struct Profile {
  std::optional<std::string> job_grade;
  std::optional<std::string> title;
  std::optional<std::string> department;
  std::optional<std::string> responsibilities;
  std::optional<std::string> work_location;
  std::optional<std::string> work_hours;
  std::optional<std::string> bio;
  std::optional<Uuid> org_unit_id;
  std::optional<std::string> phone;
  std::optional<std::string> mobile;
  std::optional<std::string> email;
  std::optional<std::string> timezone;
  std::optional<UserStatus> status;
  bool away = false;
  std::optional<Timestamp> dnd_until;
  std::optional<DndSchedule> dnd_schedule;

  static constexpr std::string_view wire_name = "Profile";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    // "job_grade" is defaulted rather than plainly optional: an array form may leave it out.
    return std::tuple{defaulted("job_grade", &Profile::job_grade),
                      field("title", &Profile::title),
                      field("department", &Profile::department),
                      field("responsibilities", &Profile::responsibilities),
                      field("work_location", &Profile::work_location),
                      field("work_hours", &Profile::work_hours),
                      field("bio", &Profile::bio),
                      field("org_unit_id", &Profile::org_unit_id),
                      field("phone", &Profile::phone),
                      field("mobile", &Profile::mobile),
                      field("email", &Profile::email),
                      field("timezone", &Profile::timezone),
                      field("status", &Profile::status),
                      field("away", &Profile::away),
                      field("dnd_until", &Profile::dnd_until),
                      field("dnd_schedule", &Profile::dnd_schedule)};
  }
  bool operator==(const Profile&) const = default;
};

struct Member {
  User user;
  std::vector<Uuid> role_ids;
  bool online = false;
  bool auto_away = false;
  bool is_disabled = false;
  Profile profile;

  static constexpr std::string_view wire_name = "Member";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    return std::tuple{field("user", &Member::user),
                      field("role_ids", &Member::role_ids),
                      field("online", &Member::online),
                      defaulted("auto_away", &Member::auto_away),
                      field("is_disabled", &Member::is_disabled),
                      field("profile", &Member::profile)};
  }
  bool operator==(const Member&) const = default;
};

}  // namespace qm::model
