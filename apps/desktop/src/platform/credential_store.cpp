#include "platform/credential_store.hpp"

#include <libsecret/secret.h>

#include <memory>

namespace qm::desktop::platform {

namespace {

// Items are matched by their two attributes only, so the schema's name does not narrow them.
const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.quillmere.vedov.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &s;
}

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// The store's own error text is dropped: it may name paths or bus addresses, and the caller
// has one answer for every failure.
template <class T>
std::expected<T, CredentialError> failed(GError* raw) {
  ErrorPtr error(raw);
  return std::unexpected(CredentialError{});
}

}  // namespace

std::expected<std::optional<std::string>, CredentialError> CredentialStore::read(std::string_view account) const {
  std::string name(account);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", service_.c_str(), "account",
                                              name.c_str(), nullptr);
  if (error) return failed<std::optional<std::string>>(error);
  if (!secret) return std::optional<std::string>{};
  std::string out(secret);
  secret_password_free(secret);  // wipes the copy libsecret made
  return std::optional<std::string>(std::move(out));
}

std::expected<void, CredentialError> CredentialStore::write(std::string_view account, std::string_view secret) const {
  std::string name(account), value(secret);
  std::string label = service_ + " session " + name;
  GError* error = nullptr;
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                           &error, "service", service_.c_str(), "account", name.c_str(), nullptr);
  if (error) return failed<void>(error);
  if (!ok) return std::unexpected(CredentialError{});
  return {};
}

std::expected<void, CredentialError> CredentialStore::remove(std::string_view account) const {
  std::string name(account);
  GError* error = nullptr;
  // FALSE without an error means nothing matched.
  secret_password_clear_sync(schema(), nullptr, &error, "service", service_.c_str(), "account", name.c_str(), nullptr);
  if (error) return failed<void>(error);
  return {};
}

}  // namespace qm::desktop::platform
