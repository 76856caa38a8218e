/*
 * Builds the client's error values and turns them into text. The factories wrap a payload in its
 * variant alternative, and display and debug each visit that variant with one lambda per
 * alternative.
 */
#include "api/error.hpp"

namespace qm::api {

// Counts UTF-8 bytes: 28 Hangul syllables of 3 bytes and 11 spaces and full stops give 84 + 11 =
// 95. An edit that changes the byte length stops the build.
static_assert(kSealedTransportFailure.size() == 95);

namespace {

// Gathers the call operators of several lambdas in one object, so std::visit picks by the type
// held. An alternative added to the variant without a matching lambda does not compile.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// A quoted text for the debug form, with quotes and backslashes escaped.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

ClientError ClientError::api(std::uint16_t status, std::string code, std::string message) {
  return {Api{status, std::move(code), std::move(message)}};
}
ClientError ClientError::network(std::string description) { return {Network{std::move(description)}}; }
ClientError ClientError::invalid_url(std::string message) { return {InvalidUrl{std::move(message)}}; }
ClientError ClientError::io(std::error_code error) { return {Io{error}}; }
ClientError ClientError::other(std::string text) { return {Other{std::move(text)}}; }
ClientError ClientError::sealed_transport() { return other(std::string(kSealedTransportFailure)); }

// Api and Other texts go out unchanged; the other three get a Korean prefix that says what failed.
std::string ClientError::display() const {
  return std::visit(Overload{
                        [](const Api& e) { return e.message; },
                        [](const Network& e) { return "서버에 연결할 수 없습니다: " + e.description; },
                        [](const InvalidUrl& e) { return "잘못된 서버 주소: " + e.message; },
                        [](const Io& e) { return "파일 오류: " + e.error.message(); },
                        [](const Other& e) { return e.text; },
                    },
                    kind);
}

std::string ClientError::debug() const {
  return std::visit(Overload{
                        [](const Api& e) {
                          return "Api { status: " + std::to_string(e.status) + ", code: " + quoted(e.code) +
                                 ", message: " + quoted(e.message) + " }";
                        },
                        [](const Network& e) { return "Network(" + quoted(e.description) + ")"; },
                        [](const InvalidUrl& e) { return "InvalidUrl(" + quoted(e.message) + ")"; },
                        [](const Io& e) { return "Io(" + quoted(e.error.message()) + ")"; },
                        [](const Other& e) { return "Other(" + quoted(e.text) + ")"; },
                    },
                    kind);
}

}  // namespace qm::api
