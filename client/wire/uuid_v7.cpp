#include "wire/uuid_v7.hpp"
#include "wire/random.hpp"

#include <chrono>
#include <mutex>

namespace qm::wire {

Uuid new_uuid_v7() {
  // 12 counter bits sit in rand_a. Each new millisecond starts the counter at a random value
  // below 2048, so that it has room to count; when it runs out the time moves on by one.
  static std::mutex mutex;
  static std::uint64_t last_ms = 0;
  static std::uint16_t counter = 0;

  Uuid id;
  fill_random(std::span(id.bytes).subspan(8));
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  std::uint64_t ms = static_cast<std::uint64_t>(now.count());
  std::uint16_t count = 0;
  {
    std::lock_guard lock(mutex);
    if (ms > last_ms) {
      std::uint8_t seed[2];
      fill_random(seed);
      last_ms = ms;
      counter = static_cast<std::uint16_t>((seed[0] << 8 | seed[1]) & 0x7FF);
    } else if (++counter > 0xFFF) {
      ++last_ms;
      counter = 0;
    }
    ms = last_ms;
    count = counter;
  }
  for (int i = 0; i < 6; ++i) id.bytes[i] = static_cast<std::uint8_t>(ms >> (40 - 8 * i));
  id.bytes[6] = static_cast<std::uint8_t>(0x70 | count >> 8);
  id.bytes[7] = static_cast<std::uint8_t>(count);
  id.bytes[8] = static_cast<std::uint8_t>(0x80 | (id.bytes[8] & 0x3F));
  return id;
}

}  // namespace qm::wire
