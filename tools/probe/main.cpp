// qm-probe: a developer program that runs one piece of the client on standard input.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>

#include "command.hpp"

namespace qm::probe {

namespace {

// Runs one named piece of the client and returns that piece's result as the exit status. The first
// argument is matched exactly against the names in this table, and the arguments after it go to
// the row's function as a span. The usage text of the same row is what the help output prints, for
// the whole table or for a single command. The functions below the table are shared by the
// commands: they read standard input, find the token, parse the key and context, and write flushed
// output.
constexpr Command kCommands[] = {
    {"wire", "<Type> [--from text|bytes|held]: reads one <Type> and prints OK <json> or ERR <message>", wire_command},
    {"seal", "--key TEXT --context TEXT: seals standard input and writes the record", seal_command},
    {"open", "--key TEXT --context TEXT: opens the record on standard input and writes its plaintext", open_command},
    {"url", "TEXT: prints the base, API root, gateway and relay addresses, or ERR <text>", url_command},
    {"write",
     "<Type>: reads a request record as the interface sends it and prints its body as sent to the server;"
     " ERR <message> and status 1 when it does not read",
     write_command},
    {"invoke",
     "<command> [--server URL [--token TOKEN]]: runs the command with the arguments object on standard input,"
     " signed in to that server with the token (--token, or else QM_TOKEN; \"-\" reads it from the"
     " first line of standard input) when a server is given; prints OK <result> or ERR <rejection>",
     invoke_command},
    {"gateway",
     "--server URL [--token TOKEN] [--seconds N]: with the token of --token or QM_TOKEN, runs the gateway task and "
     "prints each event, status and"
     " retry notice it hands on as one JSON line {\"event\",\"payload\"}; ends after N seconds, or with"
     " status 3 when the server refuses the token",
     gateway_command},
    {"update",
     "check --server BASE --current-version V | install --server BASE --current-version V --target PATH"
     " --pubkey KEY: checks for an update (OK <UpdateInfo>, OK null or ERR <text>); install then"
     " downloads, verifies and puts it in place of PATH without restarting, printing each progress event"
     " as one JSON line first",
     update_command},
    {"session",
     "<login|qr|restore|logout|last-server> [--data-dir DIR] [--default-server URL] [--seconds N]"
     " (login: --server URL --login NAME --password TEXT [--auto-login true|false] [--otp CODE]"
     " [--new-password TEXT]; qr: --server URL [--poll-ms N] [--max-polls N]): runs the sign-in commands"
     " through the real dispatch; prints OK/ERR <json> per answer, then the page events for N seconds",
     session_command},
    {"download",
     "[--server URL [--token TOKEN]] --dir DIR [--cancel-at BYTES] [--then reveal|open]: runs"
     " download_attachment with the arguments on standard input into DIR; prints its answer OK/ERR <json>,"
     " each transfer event as EVENT <json> and alert as ALERT {\"title\",\"body\"}, PATH <path> once"
     " completed; --cancel-at cancels once progress reaches BYTES, --then reveals or opens the file."
     " Exits 0 when the download completed",
     download_command},
    {"upload",
     "--server URL [--token TOKEN] --channel ID PATH...: pick_files with the dialog answering the paths"
     " (PICKED <json>), then upload_picked for each token with its answer; events as EVENT <json>",
     upload_command},
    {"org-export",
     "--out PATH | --cancel: save_org_export with the arguments on standard input; the save dialog"
     " prints DIALOG {\"title\",\"name\",\"filter\",\"extension\"} and answers PATH or cancels;"
     " then the answer OK/ERR <json>",
     org_export_command},
    {"p2p",
     "send --server URL --token T --file PATH | receive --server URL --token T --offer-json FILE|- --dir DIR,"
     " then [--mode auto|direct|relay] [--signals gateway|stdio] [--user-id UUID] [--bind ADDR:PORT] [--seconds N]:"
     " shares one file"
     " (printing {\"offer\"} first) or receives one offered file, printing one-key JSON lines \"signal\","
     " \"event\", \"path\" and \"error\"; status 0 when the first transfer completes, 1 when it fails,"
     " 3 after N seconds (120)",
     p2p_command},
    {"voice",
     "--url URL --token TOKEN | --server URL --session TOKEN (--channel ID | --answer | --call-user ID), then"
     " [--tone HZ] [--record FILE.wav]"
     " [--camera-pattern] [--switch-every MS] [--seconds N]: joins the media room (given, or the channel's voice"
     " join asked with the session; a loopback server's development certificate trusted as for the gateway)"
     " through the media engine publishing a sine tone of HZ (440) and with --camera-pattern a test"
     " pattern as camera (640x480, 15 fps), prints one JSON line per room event (\"event\":"
     " joined, participant, track, speaking, disconnected), writes what it heard, mixed, to a 48 kHz mono"
     " WAV file; with --switch-every the tone goes off and on every MS milliseconds, each switch printed"
     " as {\"event\":\"tone\",\"on\",\"at_ms\"} (monotonic clock); a one-to-one call as the window takes part"
     " in one: --answer waits (N seconds at most) for a call ringing to the session's user and accepts it,"
     " --call-user opens the direct message with ID and rings it (a minute at most), each record of the call"
     " printed as {\"event\":\"call\",\"call\"}, then joins the call's room until the call is over (its"
     " record ended, the other person gone for a second or never come within 35 s, the room ended) and"
     " ends the call, printing {\"event\":\"call_over\",\"reason\"}; exits 0 after N seconds (10), at"
     " SIGINT or SIGTERM or when the call is over, 1 with {\"error\"} when the join or the call fails",
     voice_command},
};

int usage() {
  std::fputs("usage:\n", stderr);
  // Names and usage texts are string views, which carry a length and no promised terminator, so
  // each is printed with an explicit precision; printf takes that precision as an int, hence the
  // casts.
  for (const auto& c : kCommands)
    std::fprintf(stderr, "  qm-probe %.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                 static_cast<int>(c.usage.size()), c.usage.data());
  // Status 2 marks a wrong command line, apart from the 1 that commands return when the work
  // itself fails.
  return 2;
}

}  // namespace

// Prints the one row whose name equals the argument, so a command must pass its name exactly as
// the table spells it. A name without a row prints nothing, and the result is still 2.
int usage_error(std::string_view name) {
  for (const auto& c : kCommands)
    if (c.name == name)
      std::fprintf(stderr, "usage: qm-probe %.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                   static_cast<int>(c.usage.size()), c.usage.data());
  return 2;
}

// Takes the bytes up to end of file without skipping white space, so binary records arrive whole
// and empty input gives an empty string. After session_token has taken its line from the same
// stream, this returns the rest: from "tok\n{}" the token is "tok" and this gives "{}".
std::string read_stdin() { return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()}; }

// The flag wins over QM_TOKEN, and nullopt means that neither gave a token. A flag that is present
// but empty is returned as it is, without falling back to the environment.
std::optional<std::string> session_token(std::optional<std::string> flag) {
  if (flag == "-") {
    std::string line;
    // End of input here means no token at all; QM_TOKEN is not tried once "-" was asked for.
    if (!std::getline(std::cin, line)) return std::nullopt;
    // getline has removed the newline but leaves the carriage return of a CRLF line, which would
    // otherwise become part of the token: "abc\r" becomes "abc".
    if (line.ends_with('\r')) line.pop_back();
    return line;
  }
  if (flag) return flag;
  const char* env = std::getenv("QM_TOKEN");
  // A variable set to nothing counts as unset.
  if (env && *env) return std::string(env);
  return std::nullopt;
}

// Writes by length, so zero bytes inside a record pass through. The flush matters when standard
// output is a pipe: it is then buffered in blocks, and a reader waiting for a line would not see
// it until the buffer filled.
void write_stdout(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

// Reads strict flag and value pairs in either order; a repeated flag keeps its last value. The two
// strings may already be changed when it returns false, so callers use them only on true.
bool key_and_context(std::span<char*> args, std::string& key, std::string& context) {
  bool has_key = false, has_context = false;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    std::string_view flag = args[i];
    // An odd count means that the last flag has no value: with --key k --context, i is 2 and i + 1
    // reaches the size 3.
    if (i + 1 >= args.size()) return false;
    if (flag == "--key") {
      key = args[i + 1];
      has_key = true;
    } else if (flag == "--context") {
      context = args[i + 1];
      has_context = true;
    } else {
      return false;
    }
  }
  // Presence is tracked apart from the text, so an empty value still counts as given.
  return has_key && has_context;
}

}  // namespace qm::probe

int main(int argc, char** argv) {
  using namespace qm::probe;
  // This check must come before argv[1] is read and before argc - 2 is cast to an unsigned size.
  if (argc < 2) return usage();
  std::string_view name = argv[1];
  // With only a command name, argc is 2 and the span is empty, which each command has to accept.
  std::span<char*> rest(argv + 2, static_cast<std::size_t>(argc - 2));
  for (const auto& c : kCommands)
    if (c.name == name) return c.run(rest);
  return usage();
}
