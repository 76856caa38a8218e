#pragma once
// Session-level records: the sign-in answers, the stored session, the voice-join answer,
// the server's error body, and the client configuration with its ICE servers.
//
// Tokens and ICE credentials are held as Secret. Records that hold a session token also
// conceal their failures (codec.hpp, ConcealedRecord): a
// reply or a stored session that does not read is reported without quoting its content.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/people.hpp"
#include "model/secret.hpp"
#include "wire/codec.hpp"

namespace qm::model {

// The answer to a password sign-in, or to a QR sign-in once it was confirmed.
struct LoginResponse {
  Secret token;
  Me me;

  static constexpr std::string_view wire_name = "LoginResponse";
  static constexpr bool wire_conceal = true;
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("token", &LoginResponse::token), field("me", &LoginResponse::me)};
  }
  bool operator==(const LoginResponse&) const = default;
};

// The answer to starting a QR sign-in. "number" is text: a leading zero is kept.
struct QrLogin {
  std::string image;
  std::string poll_key;
  std::string number;

  static constexpr std::string_view wire_name = "QrLogin";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("image", &QrLogin::image), field("poll_key", &QrLogin::poll_key),
                      field("number", &QrLogin::number)};
  }
  bool operator==(const QrLogin&) const = default;
};

// The server address and token kept in the credential store for automatic sign-in.
struct StoredSession {
  std::string server_url;
  Secret token;

  static constexpr std::string_view wire_name = "StoredSession";
  static constexpr bool wire_conceal = true;
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("server_url", &StoredSession::server_url), field("token", &StoredSession::token)};
  }
  bool operator==(const StoredSession&) const = default;
};

// The answer to joining a voice room, handed to the interface unchanged.
struct VoiceJoinResponse {
  std::string url;
  Secret token;
  bool mute_on_join = false;

  static constexpr std::string_view wire_name = "VoiceJoinResponse";
  static constexpr bool wire_conceal = true;
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    return std::tuple{field("url", &VoiceJoinResponse::url), field("token", &VoiceJoinResponse::token),
                      defaulted("mute_on_join", &VoiceJoinResponse::mute_on_join)};
  }
  bool operator==(const VoiceJoinResponse&) const = default;
};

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

// How peer-to-peer transfers may use the server relay.
enum class P2pRelayMode { Auto, Always, Off };
constexpr auto wire_enum(P2pRelayMode) { return wire::EnumNames<3>{"P2pRelayMode", {"auto", "always", "off"}}; }

// A STUN or TURN server for peer connections; "username" and "credential" are its TURN login.
struct IceServer {
  std::vector<std::string> urls;
  std::optional<std::string> username;
  std::optional<Secret> credential;

  static constexpr std::string_view wire_name = "IceServer";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("urls", &IceServer::urls), field("username", &IceServer::username),
                      field("credential", &IceServer::credential)};
  }
  bool operator==(const IceServer&) const = default;
};

// The settings a deployment gives its desktop clients through "/client-config".
struct ClientConfig {
  std::uint64_t max_upload_bytes = 0;
  std::vector<IceServer> ice_servers;
  P2pRelayMode p2p_relay = P2pRelayMode::Auto;
  std::uint32_t p2p_relay_max_mb = 0;  // units of 1,048,576 bytes; 0: no limit
  bool p2p_restart = false;

  // The size limit of a relayed transfer in bytes; none when there is no limit.
  std::optional<std::uint64_t> relay_limit() const {
    if (p2p_relay_max_mb == 0) return std::nullopt;
    return std::uint64_t{p2p_relay_max_mb} << 20;
  }

  static constexpr std::string_view wire_name = "ClientConfig";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    return std::tuple{field("max_upload_bytes", &ClientConfig::max_upload_bytes),
                      field("ice_servers", &ClientConfig::ice_servers),
                      defaulted("p2p_relay", &ClientConfig::p2p_relay, P2pRelayMode::Auto),
                      defaulted("p2p_relay_max_mb", &ClientConfig::p2p_relay_max_mb),
                      defaulted("p2p_restart", &ClientConfig::p2p_restart)};
  }
  bool operator==(const ClientConfig&) const = default;
};

}  // namespace qm::model
