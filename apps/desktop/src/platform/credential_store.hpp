#pragma once
// The desktop's credential store: secrets kept by the Secret Service of the user's session
// (the default collection), one item per (service, account). A secret never goes anywhere else:
// when the store cannot be reached there is no plain-file fallback.
//
// Calls block while they talk to the session bus: run them on the blocking pool.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace qm::desktop::platform {

// Every failure other than a missing item.
inline constexpr std::string_view kCredentialStoreUnavailable = "automatic login credential store unavailable";

struct CredentialError {
  std::string message = std::string(kCredentialStoreUnavailable);
};

class CredentialStore {
 public:
  // `service` names the application; each item is found by it and an account name.
  explicit CredentialStore(std::string service) : service_(std::move(service)) {}

  const std::string& service() const { return service_; }

  // The secret, or none when no item has that account.
  std::expected<std::optional<std::string>, CredentialError> read(std::string_view account) const;
  // Creates the item or replaces its secret.
  std::expected<void, CredentialError> write(std::string_view account, std::string_view secret) const;
  // Removing an item that does not exist succeeds.
  std::expected<void, CredentialError> remove(std::string_view account) const;

 private:
  std::string service_;
};

}  // namespace qm::desktop::platform
