#pragma once
// The test media server's access tokens: a JSON Web Token (HS256) naming who joins which room,
// until when, signed with a key the server makes at random when it starts. A token the key did
// not sign, that has expired or that is not yet valid is refused.

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace qm::testserver::media {

struct Grant {
  std::string identity;  // the participant's identity in the room: the user id
  std::string name;      // shown to the others
  std::string room;
  std::chrono::system_clock::time_point expires;
};

class TokenKey {
 public:
  // 32 random bytes from OpenSSL.
  static TokenKey random();

  std::string sign(const Grant& grant) const;
  // The grant of a token this key signed, valid at `now`; else why not, without the token.
  std::expected<Grant, std::string> check(std::string_view token, std::chrono::system_clock::time_point now) const;

 private:
  explicit TokenKey(std::string secret) : secret_(std::move(secret)) {}
  std::string mac(std::string_view signed_part) const;
  std::string secret_;
};

}  // namespace qm::testserver::media
