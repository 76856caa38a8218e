#pragma once
// The test media server: the signalling WebSocket of a media room on ws://127.0.0.1:<port>, or
// wss:// with a throw-away certificate left where the clients of its port trust it
// ("/rtc" with the access token in the query), the check of a refused join ("/rtc/validate"),
// and the rooms behind it (sfu.hpp). Tokens are signed with a key the server makes when it
// starts; a connection without a valid one is refused before the upgrade, and a joined one is
// handed a fresh token (valid an hour) to join again with. A signalling message
// that is malformed, oversized or refused by the room ends that connection alone, and the log
// line says why without the token.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "testserver/media/token.hpp"

namespace qm::testserver::media {

struct MediaTls {
  // The certificate goes to <base_folder>/.qm-dev/tls/localhost-<port>.der while the server runs.
  std::filesystem::path base_folder;
  // Its subject alternative names.
  std::string names = "DNS:localhost,IP:127.0.0.1,IP:::1";
};

struct MediaOptions {
  std::uint16_t port = 0;
  std::optional<MediaTls> tls;  // none: plain ws://
  // How long a participant whose signalling connection was lost (not left) stays in the room
  // with their media, for a join with "reconnect=1" and their "sid" to resume it. What the room
  // tells them meanwhile is held and sent on the resumed connection.
  std::chrono::milliseconds resume_window{10'000};
};

class MediaServer {
 public:
  static std::expected<std::unique_ptr<MediaServer>, std::string> start(MediaOptions options = {});
  ~MediaServer();
  MediaServer(const MediaServer&) = delete;
  MediaServer& operator=(const MediaServer&) = delete;

  std::uint16_t port() const;
  // "ws://127.0.0.1:<port>", or "wss://" with TLS
  std::string url() const;
  // A token for `identity` in `room`, valid for `lifetime` (negative for one already expired).
  std::string grant(std::string identity, std::string name, std::string room,
                    std::chrono::seconds lifetime = std::chrono::hours(6)) const;
  // A participant of the server's own in `room`, publishing a sine tone of `hz`.
  std::expected<void, std::string> add_tone(std::string identity, std::string name, std::string room, double hz);
  // A test pattern (colour bars) of that size and frame rate as the camera of a participant
  // added by add_tone.
  std::expected<void, std::string> add_pattern(const std::string& identity, const std::string& room, int width,
                                               int height, int fps = 15);
  // Takes `identity` out of `room` (a moderator's removal): told so, then disconnected.
  void remove(const std::string& identity, const std::string& room);
  // Cuts the signalling connection of `identity` in `room` as a lost network would, leaving
  // their media alone; false when they have none.
  bool drop_signalling(const std::string& identity, const std::string& room);
  // Stops the media of `identity` in `room` (both their peer connections) as a network that no
  // longer carries it would, their signalling left as it is; false when they are not there.
  bool cut_media(const std::string& identity, const std::string& room);
  // From now until their signalling connection is cut, what `identity` in `room` sends is read
  // and never handled, as with requests lost in a connection that is dying; false when they have
  // none.
  bool lose_requests(const std::string& identity, const std::string& room);
  // Stops as a restarted server would, and serves again on the same port with the same key: every
  // connection is cut and every room is gone (the server's own participants too).
  std::expected<void, std::string> restart();
  // Called on the server's thread with the identity and room of a participant who has left for
  // good: a leave, a removal, a connection ended for bad input, or one lost whose resume window
  // ran out; not one the same identity replaced by joining again, nor at the server's stop or
  // restart. It must not wait for the server. Empty: no one is told.
  void on_left(std::function<void(const std::string& identity, const std::string& room)> fn);
  // Signalling connections ended for bad input so far.
  std::size_t refused_messages() const;

 private:
  struct Impl;
  explicit MediaServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm::testserver::media
