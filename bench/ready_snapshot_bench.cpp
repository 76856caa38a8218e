// The ready snapshot of a large workspace, read from bytes into every record, against two
// document parsers given the same bytes: nlohmann-json's DOM and simdjson's DOM (which build
// no records at all).

#include <benchmark/benchmark.h>

#include <simdjson.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "model/ready.hpp"
#include "wire/json.hpp"

// The replaced operator new takes from malloc and its delete gives back with free, a pair
// that g++ takes for a mismatch once both are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Every allocation through operator new is counted, to report how many one read of the
// snapshot makes (the benchmarks run on one thread).
namespace {
// A plain running total that also includes start-up and snapshot building; only the difference
// between two readings means anything.
std::size_t allocations = 0;
}  // namespace

// malloc(0) may return null, which would look like exhausted memory, so a size of 0 asks for one
// byte. The default array form calls this one and is counted too; the forms for over-aligned types
// are not replaced and stay uncounted.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may pick the sized or the unsized form, so both have to end in free.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kMembers = 15'000;
constexpr int kChannels = 3'000;
constexpr int kReads = 60'000;
// Reading into records may take at most this many times simdjson's DOM parse of the same bytes.
constexpr double kSimdjsonGoal = 2.5;

// A UUID with its JSON quotes included: id(0x2000, 7) gives
// "0190a1b2-2000-4000-8000-000000000007". `kind` must fit four hex digits; the text is then 38
// characters, which with the terminator fits the buffer. Equal arguments give equal ids, which is
// how the lists below refer to each other.
std::string id(unsigned kind, unsigned n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "\"0190a1b2-%04x-4000-8000-%012x\"", kind, n);
  return buf;
}

// Depends on `i` alone, so a user reads the same as "me", as a member and as a DM recipient.
std::string user(int i) {
  return "{\"id\":" + id(0, i) + ",\"username\":\"user." + std::to_string(i) + "\",\"display_name\":\"사용자 " +
         std::to_string(i) +
         "\",\"avatar_url\":" + (i % 3 ? "null" : "\"https://cdn.example.kr/a/" + std::to_string(i) + ".png\"") +
         ",\"is_bot\":" + (i % 97 ? "false" : "true") + "}";
}

// The remainders vary which optional parts are present, so that the records are not all alike.
// Member 0 has a status, a second role, a bio and a quiet schedule; member 1 has null or nothing
// in their place. The escaped quotes in the bio make the reader unescape that string.
std::string member(int i) {
  std::string status = i % 5 ? "null" : R"({"emoji":"🌴","text":"휴가 중","expires_at":"2026-06-10T00:00:00Z"})";
  // The first role is one of 0 to 6 and the extra one is 7, so a member never has the same role
  // twice and both are among the 8 roles of the snapshot.
  return "{\"user\":" + user(i) + ",\"role_ids\":[" + id(0x2000, i % 7) + (i % 4 ? "" : "," + id(0x2000, 7)) +
         "],\"online\":" + (i % 2 ? "true" : "false") +
         ",\"auto_away\":false,\"is_disabled\":" + (i % 211 ? "false" : "true") +
         ",\"profile\":{\"job_grade\":\"선임\",\"title\":" + (i % 2 ? "\"개발자\"" : "null") +
         ",\"department\":\"플랫폼팀 " + std::to_string(i % 40) +
         "\",\"responsibilities\":\"게이트웨이와 메시지 저장소\",\"work_location\":\"서울 본사 " +
         std::to_string(i % 12) + "층\",\"work_hours\":\"09:00-18:00\",\"bio\":" +
         (i % 3 ? "null" : "\"안녕하세요, 잘 부탁드립니다. \\\"팀\\\"의 일원입니다.\"") +
         ",\"org_unit_id\":" + id(0x7000, i % 40) + ",\"phone\":\"02-1234-" + std::to_string(1000 + i % 9000) +
         "\",\"mobile\":null,\"email\":\"user." + std::to_string(i) +
         "@example.kr\",\"timezone\":\"Asia/Seoul\",\"status\":" + status +
         ",\"away\":false,\"dnd_until\":null,\"dnd_schedule\":" +
         (i % 6 ? "null" : R"({"start":"22:00","end":"08:00"})") + "}}";
}

std::string channel(int i) {
  // DM is decided before voice: channel 11 is a DM although 11 % 10 is 1, while channel 21 is
  // voice.
  bool dm = i % 4 == 3;
  std::string recipients = dm ? "[" + user(i % kMembers) + "]" : "[]";
  // "category_id" is left out altogether in four of five channels, where other fields are written
  // as null, so reading has to cope with a missing key as well.
  return "{\"id\":" + id(0x1000, i) + ",\"kind\":\"" +
         (dm            ? "dm"
          : i % 10 == 1 ? "voice"
                        : "text") +
         "\",\"name\":\"채널-" + std::to_string(i) + "\",\"topic\":" + (i % 2 ? "\"이번 분기 목표와 일정\"" : "null") +
         ",\"position\":" + std::to_string(i) + ",\"is_private\":" + (i % 9 ? "false" : "true") +
         ",\"org_unit_id\":null,\"recipients\":" + recipients +
         ",\"my_permissions\":261120,\"membership\":{\"starred\":false,\"muted\":" + (i % 8 ? "false" : "true") +
         ",\"notify_all\":false,\"section_id\":null}" + (i % 5 ? "" : ",\"category_id\":" + id(0xe000, i % 20)) + "}";
}

// The channel number wraps, so the 60,000 read states fall 20 to each of the 3,000 channels.
std::string read_state(int i) {
  return "{\"channel_id\":" + id(0x1000, i % kChannels) + ",\"last_read_id\":" + (i % 3 ? id(0x8a00, i) : "null") +
         ",\"last_message_id\":" + id(0x8b00, i) + ",\"mention_count\":" + std::to_string(i % 4) +
         ",\"unread_count\":" + std::to_string(i % 13) + "}";
}

// `item` is any callable from an index to JSON text, a function or a capturing lambda. A count of
// 0 gives "[]".
template <class F>
std::string list(int n, F item) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    out += item(i);
  }
  return out + "]";
}

// Nothing here is random, so each run of the program reads the same bytes.
std::string snapshot() {
  std::string s = "{\"me\":{\"user\":" + user(0) + ",\"email\":\"user.0@example.kr\",\"role_ids\":[" + id(0x2000, 0) +
                  "],\"permissions\":4429701124}";
  s += ",\"channels\":" + list(kChannels, channel);
  s += ",\"members\":" + list(kMembers, member);
  s += ",\"online_devices\":{";
  for (int i = 0; i < kMembers / 2; ++i)
    s += (i ? "," : "") + id(0, i * 2) + (i % 3 ? ":[\"desktop\"]" : ":[\"desktop\",\"mobile\"]");
  s += "},\"roles\":" + list(8, [](int i) {
         return "{\"id\":" + id(0x2000, i) + ",\"name\":\"역할 " + std::to_string(i) +
                "\",\"color\":" + (i % 2 ? "2271829" : "null") + ",\"position\":" + std::to_string(i) +
                ",\"permissions\":261120,\"is_default\":" + (i ? "false" : "true") + ",\"managed_by\":null}";
       });
  s += ",\"voice\":" + list(50, [](int i) {
         return "{\"channel_id\":" + id(0x1000, 1 + 10 * (i % 20)) + ",\"user_id\":" + id(0, i) +
                ",\"joined_at\":\"2026-06-02T01:00:00Z\"}";
       });
  s += ",\"reads\":" + list(kReads, read_state);
  s += ",\"dm_receipts\":{";
  // i * 4 + 3 meets exactly the channels that channel() makes DMs: 3, 7 and so on up to 2999.
  for (int i = 0; i < kChannels / 4; ++i) s += (i ? "," : "") + id(0x1000, i * 4 + 3) + ":" + id(0x8b00, i);
  s += "},\"sections\":" + list(6, [](int i) {
         return "{\"id\":" + id(0x8000, i) + ",\"name\":\"섹션 " + std::to_string(i) +
                "\",\"position\":" + std::to_string(i) + "}";
       });
  s += ",\"categories\":" + list(20, [](int i) {
         return "{\"id\":" + id(0xe000, i) + ",\"name\":\"분류 " + std::to_string(i) +
                "\",\"position\":" + std::to_string(i) + "}";
       });
  // Each group takes the next 25 users: group 0 has 0 to 24, group 1 has 25 to 49, and the last
  // ends at 999.
  s += ",\"groups\":" + list(40, [](int i) {
         return "{\"id\":" + id(0x6000, i) + ",\"handle\":\"team" + std::to_string(i) + "\",\"name\":\"팀 " +
                std::to_string(i) +
                "\",\"description\":null,\"member_ids\":" + list(25, [i](int k) { return id(0, i * 25 + k); }) + "}";
       });
  // The parent is i / 4, always a smaller number, so the units form a tree under unit 0 without
  // cycles: units 1 to 3 hang from 0, unit 39 from 9.
  s += ",\"org_units\":" + list(40, [](int i) {
         return "{\"id\":" + id(0x7000, i) + ",\"parent_id\":" + (i ? id(0x7000, i / 4) : "null") +
                ",\"name\":\"조직 " + std::to_string(i) + "\",\"position\":" + std::to_string(i) +
                ",\"leader_id\":" + id(0, i) + "}";
       });
  s += ",\"commands\":[],\"saved\":[],\"scheduled\":[]";
  s += ",\"unread_threads\":" + list(500, [](int i) { return id(0x8a00, i); });
  s += ",\"activity_unseen\":17,\"thread_badges\":{";
  // Each badge is a pair written as an array, the channel id and then a number, not an object with
  // keys.
  for (int i = 0; i < 500; ++i)
    s += (i ? "," : "") + id(0x8a00, i) + ":[" + id(0x1000, i % kChannels) + "," + std::to_string(i % 9) + "]";
  // The first brace closes "thread_badges", the second the whole document.
  return s + "}}";
}

// Built on the first call, which main makes before any benchmark runs, so generating the text is
// never timed. The benchmarks share this one string.
const std::string& bytes() {
  static const std::string s = snapshot();
  return s;
}
// A view without a copy; the string has to outlive it.
std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The records are destroyed at the end of each pass, so freeing them is part of the measured time.
// A read error marks the run as failed, and RatioReporter then leaves it out.
void ReadyPayloadRecords(benchmark::State& state) {
  const auto& b = bytes();
  for (auto _ : state) {
    auto r = qm::wire::from_bytes<qm::model::ReadyPayload>(as_bytes(b));
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
}

void NlohmannDom(benchmark::State& state) {
  const auto& b = bytes();
  for (auto _ : state) {
    // No error branch is needed: parse throws by default on text it cannot read.
    auto doc = nlohmann::json::parse(b.begin(), b.end());
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
}

void SimdjsonDom(benchmark::State& state) {
  const auto& b = bytes();
  // simdjson needs spare bytes after the input; this copy provides them and is made once, outside
  // the timed loop.
  simdjson::padded_string padded(b);
  // One parser serves all passes and keeps its buffers, so later passes need not allocate them
  // again. The document lives in those buffers and is valid only until the next parse.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    auto doc = parser.parse(padded);
    if (doc.error()) state.SkipWithError(simdjson::error_message(doc.error()));
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
}

constexpr int kRepetitions = 7;
// The function names registered here are the keys main hands to RatioReporter::seconds; renaming
// one without the other yields 0 and drops the ratios.
BENCHMARK(ReadyPayloadRecords)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(false);
BENCHMARK(NlohmannDom)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(SimdjsonDom)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// Keeps each benchmark's time per iteration for every repetition; the ratios use the median,
// which a busy machine moves least.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> runs_of;
  // The median of the kept runs: 3, 1, 2 gives 2, and 1, 2, 3, 4 gives 2.5. Sorting works on a
  // copy. A name without runs gives 0, which main takes as not measured.
  double seconds(const std::string& name) {
    auto times = runs_of[name];
    if (times.empty()) return 0;
    std::ranges::sort(times);
    std::size_t mid = times.size() / 2;
    return times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // With repetitions the library also reports aggregates such as mean and deviation as runs;
      // taken in, they would distort the median.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // The accumulated time is in seconds for all iterations together, whatever unit the table
      // shows: 2 s over 40 iterations is 0.05 s each.
      runs_of[run.run_name.function_name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
    }
    // The base class still prints the usual table.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own options, such as a filter, out of the arguments.
  benchmark::Initialize(&argc, argv);
  const auto& b = bytes();
  // The snapshot must read before it is timed.
  auto check = qm::wire::from_bytes<qm::model::ReadyPayload>(as_bytes(b));
  if (!check) {
    std::fprintf(stderr, "generated snapshot does not read: %s\n", check.error().text().c_str());
    return 1;
  }
  std::printf("snapshot: %.1f MB, %zu members, %zu channels, %zu read states\n", b.size() / 1e6, check->members.size(),
              check->channels.size(), check->reads.size());
  {
    // Read after the snapshot is built and has been read once, so only the second read is counted.
    std::size_t before = allocations;
    auto counted = qm::wire::from_bytes<qm::model::ReadyPayload>(as_bytes(b));
    benchmark::DoNotOptimize(counted);
    std::printf("allocations in one read into records: %zu\n", allocations - before);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ours = reporter.seconds("ReadyPayloadRecords");
  double nlohmann = reporter.seconds("NlohmannDom");
  double simd = reporter.seconds("SimdjsonDom");
  // A filter or a failed run leaves a time at 0; the comparison is then skipped instead of
  // dividing by zero.
  if (ours > 0 && nlohmann > 0 && simd > 0) {
    std::printf("records: %.0f MB/s; nlohmann DOM %.0f MB/s; simdjson DOM %.0f MB/s\n", b.size() / ours / 1e6,
                b.size() / nlohmann / 1e6, b.size() / simd / 1e6);
    std::printf("ratio records/nlohmann time: %.2f (target below 1)\n", ours / nlohmann);
    // Above 1 means the records take longer: 50 ms against 20 ms gives 2.50, which still meets the
    // goal. The verdict is only printed; the exit code is 0 either way.
    double ratio = ours / simd;
    std::printf("ratio records/simdjson time: %.2f, median of %d (goal at most %.1f: %s)\n", ratio, kRepetitions,
                kSimdjsonGoal, ratio <= kSimdjsonGoal ? "met" : "not met");
  }
  benchmark::Shutdown();
  return 0;
}
