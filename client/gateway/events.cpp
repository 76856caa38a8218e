/*
 * Turns a gateway event into a named page event with a JSON payload. The type held by the variant
 * picks the event name; status and retry payloads are built here, while server events go through
 * the wire layer's JSON writer.
 */
#include "gateway/events.hpp"

#include "wire/json.hpp"

namespace qm::gateway {

std::string_view status_name(ConnectionStatus status) {
  switch (status) {
    case ConnectionStatus::Connecting:
      return "connecting";
    case ConnectionStatus::Connected:
      return "connected";
    case ConnectionStatus::Disconnected:
      return "disconnected";
    case ConnectionStatus::Unauthorized:
      return "unauthorized";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "disconnected";
}

std::string serialize(ConnectionStatus status) {
  std::string out;
  wire::write_string(out, status_name(status));
  return out;
}

std::string serialize(const RetryInfo& retry) {
  std::string out = "{\"attempt\":";
  wire::write_u64(out, retry.attempt);
  out += ",\"delay_ms\":";
  wire::write_u64(out, retry.delay_ms);
  out += '}';
  return out;
}

PageEvent to_page_event(const GatewayEvent& event) {
  // An alternative added to the variant without a matching overload here does not compile.
  struct Visit {
    PageEvent operator()(const model::ServerEvent& e) const { return {"gateway://event", wire::to_json(e)}; }
    PageEvent operator()(ConnectionStatus s) const { return {"gateway://status", serialize(s)}; }
    PageEvent operator()(const RetryInfo& r) const { return {"gateway://retry", serialize(r)}; }
  };
  return std::visit(Visit{}, event.value);
}

}  // namespace qm::gateway
