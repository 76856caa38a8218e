#pragma once
// The subcommands of qm-probe: each is one entry of the table in main.cpp and lives in a
// file of its own.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qm::probe {

struct Command {
  std::string_view name;
  std::string_view usage;  // the arguments after the name, and what the command does
  int (*run)(std::span<char*> args);
};

// Exit status 2 after the command's usage line on standard error.
int usage_error(std::string_view name);

std::string read_stdin();
void write_stdout(std::string_view bytes);

// The session token: the value of --token when given, else the environment's QM_TOKEN (other
// local users can read a command line, not the environment). "--token -" reads it from the
// first line of standard input. None when there is none.
std::optional<std::string> session_token(std::optional<std::string> flag);

// "--key TEXT --context TEXT" in any order; false when either is missing or another
// argument stands there.
bool key_and_context(std::span<char*> args, std::string& key, std::string& context);

int wire_command(std::span<char*> args);
int seal_command(std::span<char*> args);
int open_command(std::span<char*> args);
int url_command(std::span<char*> args);
int write_command(std::span<char*> args);
int invoke_command(std::span<char*> args);
int gateway_command(std::span<char*> args);
int update_command(std::span<char*> args);
int session_command(std::span<char*> args);
int download_command(std::span<char*> args);
int upload_command(std::span<char*> args);
int org_export_command(std::span<char*> args);
int p2p_command(std::span<char*> args);
int voice_command(std::span<char*> args);

}  // namespace qm::probe
