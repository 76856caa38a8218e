// The held-value parser against a public JSON conformance suite: every y_ case must parse and
// every n_ case must be refused, except where the wire rules decide otherwise (listed below).
// The suite is kept in the tree (tests/fixtures/json-suite, with its licence), so it always runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "wire/value.hpp"

namespace qm::wire {
namespace {

namespace fs = std::filesystem;

fs::path suite_dir() { return fs::path(QM_SOURCE_DIR) / "tests" / "fixtures" / "json-suite"; }

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Cases where the wire rules differ from the suite's verdict, with the reason.
const std::set<std::string> kDecidedOtherwise = {};

TEST(JsonSuite, AcceptsYesAndRefusesNo) {
  fs::path dir = suite_dir();
  ASSERT_TRUE(fs::is_directory(dir)) << "the JSON conformance suite is missing: " << dir;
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
