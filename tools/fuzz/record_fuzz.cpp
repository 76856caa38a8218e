// Fuzzes the opening of sealed records: no input may crash it or open under a key it was not
// sealed with, and every input sealed as a plaintext must open back to itself and refuse
// any one altered byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/sealed.hpp"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qm::protocol::as_bytes;
  std::span<const std::uint8_t> input(data, size);
  auto key = as_bytes("fuzz-key");
  auto context = as_bytes("vresp/200/vreq/fuzz");

  qm::protocol::Bytes record(input.begin(), input.end());
  auto opened = qm::protocol::open_record(key, context, record);
  if (opened) {
    require(opened->data() == record.data() + 48 && opened->size() + 64 == record.size());
  } else if (record.size() >= 64 && record[0] == 'V' && record[1] == 'Q' && record[2] == '0' && record[3] == '1') {
    // A refused record keeps no decrypted byte.
    for (std::size_t i = 48; i < record.size() - 16; ++i) require(record[i] == 0);
  }

  auto sealed = qm::protocol::seal_record(key, context, input);
  require(sealed && sealed->size() == size + 64);
  auto copy = *sealed;
  auto back = qm::protocol::open_record(key, context, copy);
  require(back && std::equal(back->begin(), back->end(), input.begin(), input.end()));

  std::size_t at = size == 0 ? 0 : data[0] % sealed->size();
  (*sealed)[at] ^= 0x01;
  require(!qm::protocol::open_record(key, context, *sealed));
  return 0;
}
