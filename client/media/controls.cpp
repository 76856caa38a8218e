/*
 * Holds one room's listening and speaking state, where deafening overrides every stored volume and
 * the setters together keep the microphone off while the user is deafened or not allowed to speak.
 */
#include "media/controls.hpp"

#include <algorithm>
#include <cmath>

namespace qm::media {

double Controls::gain(const std::string& identity) const {
  auto audio = peer(identity);
  // std::clamp would let NaN through, so a volume that is not finite plays as silence.
  if (deafened_ || audio.muted || !std::isfinite(audio.volume)) return 0.0;
  return std::clamp(audio.volume, 0.0, 2.0);
}

void Controls::set_peer(const std::string& identity, PeerAudio audio) {
  // Default settings are not stored, since peer() returns them for an absent entry.
  if (audio.volume == 1.0 && !audio.muted)
    peers_.erase(identity);
  else
    peers_[identity] = audio;
}

PeerAudio Controls::peer(const std::string& identity) const {
  auto it = peers_.find(identity);
  return it == peers_.end() ? PeerAudio{} : it->second;
}

void Controls::set_deafened(bool deafened) {
  // A second deafen would otherwise overwrite the remembered microphone state with false.
  if (deafened == deafened_) return;
  deafened_ = deafened;
  if (deafened) {
    microphone_before_deafen_ = microphone_;
    microphone_ = false;
  } else {
    microphone_ = microphone_before_deafen_ && allowed_;
    microphone_before_deafen_ = false;
  }
}

bool Controls::set_microphone(bool on) {
  if (on && !allowed_) return false;
  if (on && deafened_) {
    deafened_ = false;
    microphone_before_deafen_ = false;
  }
  microphone_ = on;
  return true;
}

void Controls::set_microphone_allowed(bool allowed) {
  allowed_ = allowed;
  if (!allowed) microphone_ = false;
}

}  // namespace qm::media
