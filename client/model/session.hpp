#pragma once
// Session-level records: sign-in answers, the stored session, and the server's error body.

#include <string>
#include <tuple>

#include "wire/codec.hpp"

namespace qm::model {

// The body of a failed request: the server's error code and message.
struct ErrorBody {
  std::string code;
  std::string message;

  static constexpr std::string_view wire_name = "ErrorBody";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("code", &ErrorBody::code), field("message", &ErrorBody::message)};
  }
  bool operator==(const ErrorBody&) const = default;
};

}  // namespace qm::model
