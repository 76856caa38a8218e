#pragma once
// The one error value of the client core, and the texts the user sees for it.

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace qm::api {

// Shown for every failure of the sealed transport.
inline constexpr std::string_view kSealedTransportFailure =
    "암호화된 통신을 확인할 수 없습니다. 서버와 앱 버전을 확인해 주세요.";

struct ClientError {
  // The server answered with an error status.
  struct Api {
    std::uint16_t status = 0;
    std::string code;
    std::string message;
    bool operator==(const Api&) const = default;
  };
  // The request could not be built, sent or read; the HTTP client's description.
  struct Network {
    std::string description;
    bool operator==(const Network&) const = default;
  };
  // A server address was refused.
  struct InvalidUrl {
    std::string message;
    bool operator==(const InvalidUrl&) const = default;
  };
  // A local file operation failed.
  struct Io {
    std::error_code error;
    bool operator==(const Io&) const = default;
  };
  // Any other failure; the text is shown as it is.
  struct Other {
    std::string text;
    bool operator==(const Other&) const = default;
  };

  std::variant<Api, Network, InvalidUrl, Io, Other> kind;

  static ClientError api(std::uint16_t status, std::string code, std::string message);
  static ClientError network(std::string description);
  static ClientError invalid_url(std::string message);
  static ClientError io(std::error_code error);
  static ClientError other(std::string text);
  static ClientError sealed_transport();

  // What the user sees.
  std::string display() const;
  // For logs: the variant name and its payload.
  std::string debug() const;

  bool operator==(const ClientError&) const = default;
};

}  // namespace qm::api
