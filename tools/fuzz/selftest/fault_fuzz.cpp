// A fuzz target that fails on purpose, for the test of the fuzz loop: QM_FUZZ_FAULT chooses
// what it does with every non-empty input ("crash", "leak", "ubsan", "timeout"); unset, it does
// nothing wrong.

#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

namespace {

volatile int sink;
void* volatile lost;

std::string_view fault() {
  static const char* chosen = std::getenv("QM_FUZZ_FAULT");
  return chosen ? chosen : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> copy(data, data + size);
  if (fault() == "crash") {
    sink = copy.data()[size];  // one past the end: a heap overflow
  } else if (fault() == "leak") {
    lost = std::malloc(size);
    lost = nullptr;
  } else if (fault() == "ubsan") {
    volatile int big = INT_MAX;
    sink = big + static_cast<int>(size);  // signed overflow
  } else if (fault() == "timeout") {
    std::this_thread::sleep_for(std::chrono::seconds(30));
  }
  return 0;
}
