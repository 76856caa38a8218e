#pragma once
// The signalling WebSocket of a media room: ws:// to a server on this machine, wss:// anywhere,
// the certificate checked against the system's roots (and a loopback server's development
// certificate found under the base folder) and the server's name. No Beast type appears here.

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/runtime.hpp"

namespace qm::media {

// A text of the server's for a message to the user: printable, one line, bounded.
std::string printable(std::string_view text);

class SignalSocket {
 public:
  struct Received {
    // Closed: the server's close frame (`data` its reason); Failed: the connection broke
    // (`data` what went wrong).
    enum class Kind { Binary, Text, TooLarge, Closed, Failed } kind = Kind::Failed;
    std::string data;
  };

  // Connects to `url` ("ws://HOST:PORT" or "wss://HOST:PORT") and upgrades `target` (path and
  // query), all within `limit`; the reason, fit for the user, when it fails. The target is
  // never part of it.
  static runtime::Task<std::expected<std::unique_ptr<SignalSocket>, std::string>> open(
      std::string url, std::string target, std::filesystem::path base_folder, std::chrono::seconds limit,
      std::size_t max_message);
  ~SignalSocket();
  SignalSocket(const SignalSocket&) = delete;
  SignalSocket& operator=(const SignalSocket&) = delete;

  // From now on the connection lives as long as it answers, with no overall limit.
  void settle();
  // One read and one write may be outstanding at a time.
  runtime::Task<Received> read();
  runtime::Task<std::expected<void, std::string>> write(const std::string& frame);
  // The closing handshake, then the socket closed.
  runtime::Task<> close();
  // Closes the socket at once; what is outstanding ends with an error.
  void cut();

  struct Impl;
  explicit SignalSocket(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm::media
