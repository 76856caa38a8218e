// qm-probe open --key TEXT --context TEXT

#include "command.hpp"
#include "protocol/sealed.hpp"

namespace qm::probe {

// Opens the record on standard input with the given key and context and writes the raw plaintext,
// with no newline added. A record that does not open gives status 1 and no output.
int open_command(std::span<char*> args) {
  std::string key, context;
  if (!key_and_context(args, key, context)) return usage_error("open");
  std::string record = read_stdin();
  std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(record.data()), record.size());
  auto plaintext = protocol::open_record(protocol::as_bytes(key), protocol::as_bytes(context), bytes);
  if (!plaintext) return 1;
  write_stdout({reinterpret_cast<const char*>(plaintext->data()), plaintext->size()});
  return 0;
}

}  // namespace qm::probe
