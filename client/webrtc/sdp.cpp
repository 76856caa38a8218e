#include "webrtc/sdp.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace qm::webrtc {

namespace {

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    auto at = text.find(sep);
    auto part = text.substr(0, at);
    if (!part.empty()) parts.push_back(part);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return parts;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char c) {
           return std::tolower(static_cast<unsigned char>(c)) == lower;
         });
}

bool equals_nocase(std::string_view a, std::string_view lower) {
  return a.size() == lower.size() && starts_with_nocase(a, lower);
}

// A decimal number of at most `digits` digits that is not above `max`.
bool decimal(std::string_view text, std::size_t digits, std::uint64_t max) {
  if (text.empty() || text.size() > digits) return false;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size() && value <= max;
}

bool ice_chars(std::string_view text) {
  return !text.empty() && text.size() <= 32 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '/'; });
}

}  // namespace

std::vector<std::string> media_ids(std::string_view sdp) {
  std::vector<std::string> mids;
  for (auto line : split(sdp, '\n')) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("m="))
      mids.emplace_back();
    else if (line.starts_with("a=mid:") && !mids.empty())
      mids.back() = std::string(line.substr(6));
  }
  return mids;
}

unsigned candidate_mline(const Candidate& candidate, const std::vector<std::string>& mids) {
  if (candidate.sdp_mid) {
    auto it = std::find(mids.begin(), mids.end(), *candidate.sdp_mid);
    if (it != mids.end()) return static_cast<unsigned>(it - mids.begin());
  }
  if (candidate.sdp_mline_index) return *candidate.sdp_mline_index;
  return 0;
}

std::expected<std::string, std::string> checked_candidate_line(std::string_view line) {
  if (line.starts_with("a=")) line.remove_prefix(2);
  if (!line.starts_with("candidate:")) return std::unexpected("not a candidate attribute");
  auto fields = split(line.substr(10), ' ');
  if (fields.size() < 8) return std::unexpected("too few fields");
  static constexpr std::array<std::string_view, 4> types{"host", "srflx", "prflx", "relay"};
  if (!ice_chars(fields[0])) return std::unexpected("bad foundation");
  if (!decimal(fields[1], 3, 256) || fields[1] == "0") return std::unexpected("bad component");
  if (!equals_nocase(fields[2], "udp") && !equals_nocase(fields[2], "tcp")) return std::unexpected("bad transport");
  if (!decimal(fields[3], 10, 0xffff'ffff)) return std::unexpected("bad priority");
  if (fields[4].empty()) return std::unexpected("bad address");
  if (!decimal(fields[5], 5, 65'535)) return std::unexpected("bad port");
  if (fields[6] != "typ" || std::find(types.begin(), types.end(), fields[7]) == types.end())
    return std::unexpected("bad candidate type");
  if ((fields.size() - 8) % 2 != 0) return std::unexpected("extension without a value");
  return std::string(line);
}

std::string percent_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

StackIceServers stack_ice_servers(const std::vector<IceServer>& servers) {
  StackIceServers out;
  for (const auto& server : servers) {
    for (std::string_view url : server.urls) {
      auto colon = url.find(':');
      std::string scheme(url.substr(0, colon));
      std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      auto rest = colon == std::string_view::npos ? std::string_view{} : url.substr(colon + 1);
      if (rest.starts_with("//")) rest.remove_prefix(2);
      if (rest.empty()) {
        ++out.unusable;
      } else if (scheme == "stun") {  // libnice speaks STUN over UDP only
        if (out.stun)
          ++out.dropped_stun;
        else
          out.stun = scheme + "://" + std::string(rest);
      } else if (scheme == "turn" || scheme == "turns") {
        out.turn.push_back(scheme + "://" + percent_encode(server.username) + ":" + percent_encode(server.credential) +
                           "@" + std::string(rest));
      } else {
        ++out.unusable;
      }
    }
  }
  return out;
}

}  // namespace qm::webrtc
