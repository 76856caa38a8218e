// qm-probe: a developer program that runs one piece of the client on standard input.
//
//   qm-probe wire <Type> [--from text|bytes|held]
//       reads standard input as <Type> and prints "OK <json>" or "ERR <message>".

#include <cstdio>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/types.hpp"
#include "wire/value.hpp"
#include "write_cmd.hpp"

namespace {

int usage() {
  std::fputs(
      "usage: qm-probe wire <Type> [--from text|bytes|held]\n"
      "  reads one value of <Type> from standard input and prints OK <json> or ERR <message>\n",
      stderr);
  return 2;
}

std::string read_stdin() {
  std::string data{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  return data;
}

void print_result(const qm::model::WireType::Result& r) {
  if (r)
    std::printf("OK %s\n", r->c_str());
  else
    std::printf("ERR %s\n", r.error().text().c_str());
}

int wire_command(std::span<char*> args) {
  if (args.empty()) return usage();
  std::string_view type_name = args[0];
  std::string_view from = "text";
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--from" && i + 1 < args.size()) {
      from = args[++i];
    } else if (a.starts_with("--from=")) {
      from = a.substr(7);
    } else {
      return usage();
    }
  }
  const auto* type = qm::model::find_wire_type(type_name);
  if (!type) {
    std::fprintf(stderr, "qm-probe: unknown type name `%.*s`\n", static_cast<int>(type_name.size()), type_name.data());
    return 2;
  }
  if (from != "text" && from != "bytes" && from != "held") return usage();
  std::string input = read_stdin();
  if (from == "text") {
    print_result(type->from_text(input));
  } else if (from == "bytes") {
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    print_result(type->from_bytes(bytes));
  } else {
    auto held = qm::wire::parse_value(input);
    if (!held)
      std::printf("ERR %s\n", held.error().text().c_str());
    else
      print_result(type->from_held(std::move(*held)));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string_view command = argv[1];
  std::span<char*> rest(argv + 2, static_cast<std::size_t>(argc - 2));
  if (command == "wire") return wire_command(rest);
  if (command == "write") return write_command(rest);
  return usage();
}
