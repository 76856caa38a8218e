/*
 * Builds gateway frames in memory and loads recorded ones for the tests. roster_frame joins a
 * header, state bytes and a member list compressed by gzip; the list itself comes from member_json
 * and members_array. The builders do not check that their parts agree, so a test can make faulty
 * frames with them as easily as good ones.
 */
#pragma once
// Frames as the server builds them, for the gateway tests: gzip members, rosters, presence
// batches and member records.

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm::gateway::fixtures {

inline std::string gzip(std::string_view content) {
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case, so a single deflate call with Z_FINISH completes the member; the
  // string is then cut to the bytes written.
  std::string out(deflateBound(&zs, static_cast<uLong>(content.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  zs.avail_in = static_cast<uInt>(content.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// "QMR1", the count, the state bytes, then the members' JSON gzipped.
inline std::string roster_frame(std::uint32_t count, std::string_view states, std::string_view members_json) {
  // The count goes out lowest byte first, 3 as 03 00 00 00, and is not compared with the states.
  std::string out = "QMR1";
  for (int i = 0; i < 4; ++i) out += static_cast<char>((count >> (8 * i)) & 0xff);
  out += states;
  out += gzip(members_json);
  return out;
}

// `extra` follows the online flag and must bring its own leading comma; an empty one leaves
// auto_away out.
inline std::string member_json(std::string_view user_id, std::string_view name, bool online,
                               std::string_view extra = ",\"auto_away\":false") {
  return "{\"user\":{\"id\":\"" + std::string(user_id) + "\",\"username\":\"" + std::string(name) +
         "\",\"display_name\":\"" + std::string(name) + "\",\"avatar_url\":null,\"is_bot\":false}," +
         "\"role_ids\":[],\"online\":" + (online ? "true" : "false") + std::string(extra) +
         ",\"is_disabled\":false,\"profile\":{\"away\":false}}";
}

// No members give "[]".
inline std::string members_array(const std::vector<std::string>& members) {
  std::string out = "[";
  for (std::size_t i = 0; i < members.size(); ++i) out += (i ? "," : "") + members[i];
  return out + "]";
}

inline constexpr std::string_view kUserA = "0190a1b2-0000-4000-8000-00000000000a";
inline constexpr std::string_view kUserB = "0190a1b2-0000-4000-8000-00000000000b";
inline constexpr std::string_view kUserC = "0190a1b2-0000-4000-8000-00000000000c";

// The hand-made event frames: the first is a ready event. A missing or empty file fails the
// test that asks for them.
inline std::vector<std::string> recorded_frames() {
  const std::string path = std::string(QM_SOURCE_DIR) + "/tests/fixtures/handmade-gateway-frames/recorded-frames.jsonl";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("fixture missing: " + path);
  std::vector<std::string> out;
  // Blank lines are skipped, so index 0 is the first line with content.
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  if (out.empty()) throw std::runtime_error("fixture empty: " + path);
  return out;
}

// Does not copy: the string must outlive the span. A temporary passed within one call expression
// does.
inline std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace qm::gateway::fixtures
