// The sign-in visibility question: one pending question, answered at most once.

#include <gtest/gtest.h>

#include <vector>

#include "api/login_choice.hpp"

namespace qm::api {
namespace {

// The parse result is dereferenced without a check, so `text` must be a well-formed UUID.
wire::Uuid uuid(const char* text) { return *wire::Uuid::parse(text); }

TEST(LoginChoice, OnlyTheFirstMatchingAnswerReachesTheWaiter) {
  const auto asked = uuid("0190a1b2-5000-4000-8000-000000000001");
  const auto other = uuid("0190a1b2-5000-4000-8000-000000000002");  // one byte apart
  LoginChoice choice;
  std::vector<int> got;
  choice.ask(asked, [&](std::uint8_t c) { got.push_back(c); });

  // The wrong id comes first, while the question is still open, because a refusal after the answer
  // would not show that the id was compared.
  choice.resolve(other, LoginChoice::Invisible);
  EXPECT_TRUE(choice.pending());
  choice.resolve(asked, LoginChoice::Invisible);
  choice.resolve(asked, LoginChoice::Online);
  choice.resolve(asked, LoginChoice::Withdrawn);  // the flow's own withdrawal after the answer
  EXPECT_FALSE(choice.pending());
  // A single entry shows that the first answer arrived and that the next two, though they carry
  // the right id, were dropped.
  EXPECT_EQ(got, std::vector<int>{LoginChoice::Invisible});

  choice.resolve(asked, LoginChoice::Online);  // nothing pending: nothing happens
  EXPECT_EQ(got.size(), 1u);
}

TEST(LoginChoice, ANewQuestionWithdrawsTheOldOne) {
  LoginChoice choice;
  std::vector<int> first, second;
  choice.ask(uuid("0190a1b2-5000-4000-8000-000000000001"), [&](std::uint8_t c) { first.push_back(c); });
  choice.ask(uuid("0190a1b2-5000-4000-8000-000000000003"), [&](std::uint8_t c) { second.push_back(c); });
  // The second ask has already withdrawn this question, so its late answer must reach neither
  // waiter: `first` keeps just Withdrawn, and `second` gets Online once, from the next line.
  choice.resolve(uuid("0190a1b2-5000-4000-8000-000000000001"), LoginChoice::Online);
  choice.resolve(uuid("0190a1b2-5000-4000-8000-000000000003"), LoginChoice::Online);
  EXPECT_EQ(first, std::vector<int>{LoginChoice::Withdrawn});
  EXPECT_EQ(second, std::vector<int>{LoginChoice::Online});
}

}  // namespace
}  // namespace qm::api
