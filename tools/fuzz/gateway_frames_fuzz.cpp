// Fuzzes the decoders of gateway frames as the connection loop meets them: the frame opened
// by the server-direction sealer, then the presence batch, roster and event decoders. No
// input may crash them; a decoded roster holds exactly the counted members with their state
// bytes applied, and a decoded batch reads back from its own JSON form.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gateway/frame_sealer.hpp"
#include "gateway/frames.hpp"
#include "wire/json.hpp"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm::gateway;
  std::span<const std::uint8_t> input(data, size);

  // The sealed frame: a random input must never open under the connection's first number.
  {
    FrameSealer sealer(qm::protocol::as_bytes("fuzz-key"), "ZnV6emluZyB0aGUga2V5IQ==", Direction::Server);
    qm::protocol::Bytes frame(input.begin(), input.end());
    auto opened = open_server_frame(sealer, frame);
    require(sealer.counter() == 1);
    if (opened) require(opened->size() + 64 == frame.size());
  }

  switch (classify_frame(input)) {
    case FrameKind::Presence: {
      auto batch = decode_presence_batch(input.subspan(kPresenceMagic.size()));
      if (batch) {
        std::string json = "[";
        for (std::size_t i = 0; i < batch->size(); ++i) {
          json += i ? ",[\"" : "[\"";
          json += (*batch)[i].user_id.to_string();
          json += (*batch)[i].online ? "\",true]" : "\",false]";
        }
        json += "]";
        auto again = decode_presence_batch(qm::protocol::as_bytes(json));
        require(again && *again == *batch);
      }
      break;
    }
    case FrameKind::Roster: {
      auto members = decode_roster_frame(input);
      if (members) {
        require(size >= 8);
        std::size_t n =
            std::size_t(data[4]) | std::size_t(data[5]) << 8 | std::size_t(data[6]) << 16 | std::size_t(data[7]) << 24;
        require(members->size() == n);
        for (std::size_t i = 0; i < n; ++i)
          require((*members)[i].online == (data[8 + i] != 0) && (*members)[i].auto_away == (data[8 + i] == 2));
      }
      break;
    }
    case FrameKind::Text: {
      auto event = decode_server_event({reinterpret_cast<const char*>(data), size});
      if (event) require(decode_server_event(qm::wire::to_json(*event)).has_value());
      break;
    }
    case FrameKind::Invalid:
      break;
  }
  return 0;
}
