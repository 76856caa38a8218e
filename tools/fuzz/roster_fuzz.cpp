// Fuzzes the member records inside roster frames. Random bytes almost never make valid gzip,
// so the input is the roster's content and the target builds the frame around it:
//
//   input: n (one byte), n state bytes, then the member list's JSON
//   frame: "QMR1", n (u32 LE), the state bytes, the JSON gzipped
//
// A frame that decodes must hold the same members as the JSON read directly, with the state
// bytes applied, and every member must write JSON that reads back to itself.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gateway/frames.hpp"
#include "wire/json.hpp"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> content) {
  z_stream z{};
  require(deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK);
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(content.size())));
  z.next_in = const_cast<Bytef*>(content.data());
  z.avail_in = static_cast<uInt>(content.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  require(deflate(&z, Z_FINISH) == Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qm::model::Member;
  if (size < 1) return 0;
  std::size_t n = data[0];
  if (size < 1 + n) return 0;
  std::span<const std::uint8_t> states(data + 1, n);
  std::span<const std::uint8_t> json(data + 1 + n, size - 1 - n);

  std::vector<std::uint8_t> frame = {'Q', 'M', 'R', '1', static_cast<std::uint8_t>(n), 0, 0, 0};
  frame.insert(frame.end(), states.begin(), states.end());
  auto packed = gzip(json);
  frame.insert(frame.end(), packed.begin(), packed.end());

  auto members = qm::gateway::decode_roster_frame(frame);
  auto direct = qm::wire::from_bytes<std::vector<Member>>(json);
  if (!members) return 0;
  require(direct && direct->size() == n && members->size() == n);
  for (std::size_t i = 0; i < n; ++i) {
    Member expected = (*direct)[i];
    require(states[i] <= 2);
    expected.online = states[i] != 0;
    expected.auto_away = states[i] == 2;
    require((*members)[i] == expected);
    auto again = qm::wire::from_text<Member>(qm::wire::to_json((*members)[i]));
    require(again && *again == (*members)[i]);
  }
  return 0;
}
