// qm-probe wire <Type> [--from text|bytes|held]

#include <cstdio>

#include "command.hpp"
#include "model/types.hpp"
#include "wire/value.hpp"

namespace qm::probe {

namespace {

void print_result(const model::WireType::Result& r) {
  if (r)
    std::printf("OK %s\n", r->c_str());
  else
    std::printf("ERR %s\n", r.error().text().c_str());
}

}  // namespace

int wire_command(std::span<char*> args) {
  if (args.empty()) return usage_error("wire");
  std::string_view type_name = args[0];
  std::string_view from = "text";
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--from" && i + 1 < args.size()) {
      // Steps over the value as well. A trailing `--from` without one falls through to the usage
      // error, and a repeated option overrides the earlier one.
      from = args[++i];
    } else if (a.starts_with("--from=")) {
      from = a.substr(7);
    } else {
      return usage_error("wire");
    }
  }
  const auto* type = model::find_wire_type(type_name);
  if (!type) {
    std::fprintf(stderr, "qm-probe: unknown type name `%.*s`\n", static_cast<int>(type_name.size()), type_name.data());
    return 2;
  }
  // Checked before standard input is read, so a wrong form fails without waiting for input.
  if (from != "text" && from != "bytes" && from != "held") return usage_error("wire");
  std::string input = read_stdin();
  if (from == "text") {
    print_result(type->from_text(input));
  } else if (from == "bytes") {
    // A view of the input's own bytes, not a copy; `input` has to stay unchanged while it is
    // decoded.
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    print_result(type->from_bytes(bytes));
  } else {
    // The held form has two steps, text to value and value to type, and a failure in either prints
    // the same kind of ERR line.
    auto held = wire::parse_value(input);
    if (!held)
      std::printf("ERR %s\n", held.error().text().c_str());
    else
      print_result(type->from_held(std::move(*held)));
  }
  // Input that does not decode also ends here with 0; the printed line carries the outcome.
  return 0;
}

}  // namespace qm::probe
