#pragma once
// The listening and speaking state of one room, apart from the media stack: each remote
// participant's volume and personal mute, deafen, and the microphone that deafen turns off
// and gives back.

#include <map>
#include <string>

namespace qm::media {

struct PeerAudio {
  double volume = 1.0;  // 0 to 2
  bool muted = false;   // for this user alone
};

class Controls {
 public:
  // The gain that one participant's microphone and screen sound play at: 0 when deafened or
  // personally muted, else the stored volume clamped to 0..2.
  double gain(const std::string& identity) const;

  void set_peer(const std::string& identity, PeerAudio audio);
  PeerAudio peer(const std::string& identity) const;

  // Deafening silences every remote sound and turns the microphone off, remembering whether it
  // was on; undeafening turns it back on only if it was on and is still allowed.
  void set_deafened(bool deafened);
  bool deafened() const { return deafened_; }

  // Turning the microphone on while deafened undeafens. Refused (false) while not allowed.
  bool set_microphone(bool on);
  bool microphone() const { return microphone_; }

  // Whether the room lets this user speak now (no block, no approval pending).
  void set_microphone_allowed(bool allowed);

 private:
  std::map<std::string, PeerAudio> peers_;
  bool deafened_ = false;
  bool microphone_ = false;
  bool microphone_before_deafen_ = false;
  bool allowed_ = true;
};

}  // namespace qm::media
