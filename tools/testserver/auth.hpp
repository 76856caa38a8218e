#pragma once
// The test server's sign-in resources: password sign-in with the one-time-code and
// password-change steps, QR sign-in (null until a test confirms the ticket), the account
// (/users/@me), the client configuration, and sign-out, which revokes the token for HTTP and
// the gateway until the next sign-in.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "testserver/test_server.hpp"
#include "testserver/workspace.hpp"

namespace qm::testserver::auth {

// Accounts: a plain one, one that needs a one-time code, one that must change its password.
inline constexpr std::string_view kLogin = "minji.kim";
inline constexpr std::string_view kPassword = "correct horse";
inline constexpr std::string_view kOtpLogin = "otp.kim";
inline constexpr std::string_view kOtp = "246810";
inline constexpr std::string_view kChangeLogin = "new.kim";
inline constexpr std::string_view kNewPassword = "battery staple";
// The QR ticket.
inline constexpr std::string_view kPollKey = "qr-poll-7f3a";
inline constexpr std::string_view kQrNumber = "042";

// The account every sign-in answers with (the seeded workspace's own user), or the same
// profile under another user's id.
std::string me_json(std::string_view user_id = workspace::kMe);

// What a test changes while the server runs.
class Auth {
 public:
  // The QR ticket's next poll answers with a sign-in.
  void confirm_qr();
  // "/client-config": the body with status 200, or an error with `status`.
  void set_client_config(std::string json);
  void fail_client_config(unsigned status);

  struct State {
    std::mutex mutex;
    bool qr_confirmed = false;
    std::map<std::string, std::string> consent;  // user id -> the record last put
    unsigned config_status = 200;
    std::string config_json =
        R"({"max_upload_bytes":104857600,"ice_servers":[{"urls":["stun:stun.quillmere.test:3478"]}]})";
  };
  std::shared_ptr<State> state = std::make_shared<State>();
};

Auth add_routes(TestServer& server);

}  // namespace qm::testserver::auth
