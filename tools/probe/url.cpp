// qm-probe url TEXT

#include <cstdio>

#include "api/address.hpp"
#include "command.hpp"

namespace qm::probe {

int url_command(std::span<char*> args) {
  if (args.size() != 1) return usage_error("url");
  auto base = api::normalize_server_url(args[0]);
  if (!base) {
    // An address that does not normalize is a result as well: its ERR line goes to standard output
    // and the command still returns 0.
    std::printf("ERR %s\n", base.error().display().c_str());
    return 0;
  }
  std::printf("%s\n%s\n%s\n%s\n", base->text().c_str(), api::api_root(*base).c_str(), api::gateway_url(*base).c_str(),
              api::p2p_relay_url(*base, "").url.c_str());
  return 0;
}

}  // namespace qm::probe
