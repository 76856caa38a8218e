#pragma once
// The rooms of the test media server: who is in which room, what each publishes, and the media
// path. Each participant has a publisher peer (the client's offers, its tracks coming in) and a
// subscriber peer (the server's offers, the tracks the participant subscribed to going out);
// RTP goes from one to the other unchanged, never decoded. GStreamer stays in sfu.cpp.
//
// Every call is made on the server's signalling thread; the media stack's threads hand their
// results back there through `post`.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "media_protocol/signal.hpp"
#include "testserver/media/token.hpp"

namespace qm::testserver::media {

// What the room does with a participant's signalling connection.
struct Link {
  std::function<void(const livekit::SignalResponse&)> send;
  // Ends the connection (the participant has gone or was refused).
  std::function<void()> close;
};

inline constexpr std::chrono::milliseconds kSpeakerCheck{300};

class Sfu {
 public:
  using Post = std::function<void(std::function<void()>)>;
  static std::expected<std::unique_ptr<Sfu>, std::string> create(Post post);
  ~Sfu();
  Sfu(const Sfu&) = delete;
  Sfu& operator=(const Sfu&) = delete;

  // Seats the grant's identity in its room and answers the join through the link; an identity
  // already in the room is replaced. Returns the participant's sid.
  std::string join(const Grant& grant, Link link);
  // One signalling request of a participant; an error ends that participant's connection.
  std::expected<void, std::string> request(const std::string& sid, const livekit::SignalRequest& request);
  void leave(const std::string& sid);
  // Whether the participant is in a room.
  bool has(const std::string& sid) const;
  // Tells each room who started and who stopped speaking since the last check (every
  // kSpeakerCheck): a participant speaks while their unmuted microphone carries sound.
  void check_speakers();
  // Removes `identity` from `room`, telling them so (a moderator's removal); nothing when absent.
  void remove(const std::string& identity, const std::string& room);
  // Stops both peer connections of `identity` in `room` as a network that no longer carries
  // their packets would, leaving the signalling alone; false when absent.
  bool cut_media(const std::string& identity, const std::string& room);
  // A participant of the server's own in `grant.room` publishing a sine tone of `hz` as its
  // microphone.
  std::expected<void, std::string> add_tone(const Grant& grant, double hz);
  // A test pattern (VP8) as the camera of a participant of the server's own.
  std::expected<void, std::string> add_pattern(const std::string& identity, const std::string& room, int width,
                                               int height, int fps);

 private:
  struct Impl;
  explicit Sfu(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace qm::testserver::media
