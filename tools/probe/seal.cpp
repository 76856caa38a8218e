// qm-probe seal --key TEXT --context TEXT

#include <cstdio>

#include "command.hpp"
#include "protocol/sealed.hpp"

namespace qm::probe {

// Seals the whole of standard input, empty input included, under the given key and context and
// writes the raw record with no newline added. Failure leaves standard output empty and returns 1.
int seal_command(std::span<char*> args) {
  std::string key, context;
  if (!key_and_context(args, key, context)) return usage_error("seal");
  std::string plaintext = read_stdin();
  auto record =
      protocol::seal_record(protocol::as_bytes(key), protocol::as_bytes(context), protocol::as_bytes(plaintext));
  if (!record) {
    std::fputs("qm-probe: the record could not be sealed\n", stderr);
    return 1;
  }
  write_stdout({reinterpret_cast<const char*>(record->data()), record->size()});
  return 0;
}

}  // namespace qm::probe
