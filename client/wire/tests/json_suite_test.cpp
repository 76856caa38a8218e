// The held-value parser against a public JSON conformance suite: every y_ case must parse and
// every n_ case must be refused, except where the wire rules decide otherwise (listed below).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "wire/value.hpp"

namespace qm::wire {
namespace {

namespace fs = std::filesystem;

fs::path suite_dir() {
  if (const char* env = std::getenv("QM_JSON_SUITE")) return env;
  return fs::path(QM_SOURCE_DIR) / ".." / "shared" / "testdata" / "json-suite";
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Cases where the wire rules differ from the suite's verdict, with the reason.
const std::set<std::string> kDecidedOtherwise = {};

TEST(JsonSuite, AcceptsYesAndRefusesNo) {
  fs::path dir = suite_dir();
  if (!fs::is_directory(dir)) {
    if (std::getenv("CI")) FAIL() << "the JSON conformance suite is missing: " << dir;
    GTEST_SKIP() << "no JSON conformance suite at " << dir;
  }
  int yes = 0, no = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".json" || kDecidedOtherwise.contains(name)) continue;
    std::string input = slurp(entry.path());
    auto parsed = parse_value(input);
    if (name.starts_with("y_")) {
      ++yes;
      EXPECT_TRUE(parsed) << name << ": " << parsed.error().text();
    } else if (name.starts_with("n_")) {
      ++no;
      EXPECT_FALSE(parsed) << name << " was accepted";
      if (!parsed) {
        EXPECT_TRUE(parsed.error().has_position()) << name;
      }
    }
  }
  EXPECT_GT(yes, 0);
  EXPECT_GT(no, 0);
}

}  // namespace
}  // namespace qm::wire
