// Client error texts and plain error replies.

#include <gtest/gtest.h>

#include "api/error_reply.hpp"

namespace qm::api {
namespace {

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(ClientError, DisplayAndDebugTexts) {
  // For an Api error the display text is the server's message alone; status and code appear in the
  // debug text. Network, address and file errors get a Korean prefix, while Other is shown as it
  // is. Quotes are escaped in the debug form but not in the display form.
  struct Case {
    ClientError error;
    std::string display, debug;
  } cases[] = {
      {ClientError::api(401, "unauthorized", "다시 로그인하세요"), "다시 로그인하세요",
       R"(Api { status: 401, code: "unauthorized", message: "다시 로그인하세요" })"},
      {ClientError::network("Couldn't connect to server"), "서버에 연결할 수 없습니다: Couldn't connect to server",
       R"(Network("Couldn't connect to server"))"},
      {ClientError::invalid_url("인증서가 있는 https:// 서버 주소를 입력하세요."),
       "잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요.",
       R"(InvalidUrl("인증서가 있는 https:// 서버 주소를 입력하세요."))"},
      {ClientError::io(std::make_error_code(std::errc::no_such_file_or_directory)),
       "파일 오류: No such file or directory", R"(Io("No such file or directory"))"},
      {ClientError::other("a \"quoted\" text"), "a \"quoted\" text", R"(Other("a \"quoted\" text"))"},
      {ClientError::sealed_transport(), "암호화된 통신을 확인할 수 없습니다. 서버와 앱 버전을 확인해 주세요.",
       R"(Other("암호화된 통신을 확인할 수 없습니다. 서버와 앱 버전을 확인해 주세요."))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

TEST(ErrorReply, BecomesApi) {
  // "오류" in EUC-KR, UTF-16LE and UTF-16BE.
  const std::string euc_kr = "\xBF\xC0\xB7\xF9";
  // The first two bytes are the byte order mark. "오" is U+C624, so it is 24 C6 here and C6 24 in
  // the big-endian string below.
  const std::string utf16le("\xFF\xFE\x24\xC6\x58\xB9", 6);
  const std::string utf16be("\xFE\xFF\xC6\x24\xB9\x58", 6);
  // An emoji, a six-byte form and a code point above U+10FFFF.
  const std::string passed_through = "\xF0\x9F\x98\x80 \xFD\xBD\xBD\xBD\xBD\xBD \xF4\x90\x80\x80";
  // Builds n copies of U+FFFD, which is EF BF BD in UTF-8.
  auto replacements = [](int n) {
    std::string out;
    while (n-- > 0) out += "\xEF\xBF\xBD";
    return out;
  };
  // One replacement per byte: FD can never start a character, and F4 followed by 90 would pass
  // U+10FFFF, so none of the 6 and 4 bytes joins a valid sequence. The emoji is valid and stays.
  const std::string passed_through_text = "\xF0\x9F\x98\x80 " + replacements(6) + " " + replacements(4);
  // A JSON body with both code and message supplies them. Otherwise the code is "http" and the
  // message is the decoded body, so {"code":"x"} stays as text. An empty or absent body falls back
  // to the standard phrase of the status, or "error" for 599, which has none. A byte order mark
  // outranks the declared charset: the euc-kr row that starts with EF BB BF is read as UTF-8. An
  // unknown charset is read as UTF-8 too. A cut-off sequence such as E2 82 becomes a single
  // U+FFFD.
  struct Case {
    std::uint16_t status;
    std::optional<std::string_view> content_type;
    // Kept apart from an empty string, so that a body that is absent and one of zero bytes are
    // both covered.
    std::optional<std::string> body;
    ClientError expected;
  } cases[] = {
      {401, "application/json", R"({"code":"unauthorized","message":"토큰이 만료되었습니다"})",
       ClientError::api(401, "unauthorized", "토큰이 만료되었습니다")},
      {502, "text/html", "<html>Bad Gateway</html>", ClientError::api(502, "http", "<html>Bad Gateway</html>")},
      {404, std::nullopt, "", ClientError::api(404, "http", "Not Found")},
      {599, std::nullopt, "", ClientError::api(599, "http", "error")},
      {500, "text/plain", std::nullopt, ClientError::api(500, "http", "Internal Server Error")},
      {500, "text/plain; charset=EUC-KR", euc_kr, ClientError::api(500, "http", "오류")},
      {500, "text/plain; Charset=\"ks_c_5601-1987\"", euc_kr, ClientError::api(500, "http", "오류")},
      {500, "text/plain; charset=euc-kr",
       "\xEF\xBB\xBF"
       "오류",
       ClientError::api(500, "http", "오류")},
      {500, "text/plain; charset=utf-8", utf16le, ClientError::api(500, "http", "오류")},
      {500, std::nullopt, utf16be, ClientError::api(500, "http", "오류")},
      {500, "text/plain; charset=no-such-set", "오류", ClientError::api(500, "http", "오류")},
      {500, "text/plain",
       "a\xFF"
       "b\xE2\x82",
       ClientError::api(500, "http",
                        "a\xEF\xBF\xBD"
                        "b\xEF\xBF\xBD")},
      {500, "text/plain; charset=iso-8859-1", "caf\xE9", ClientError::api(500, "http", "caf\xC3\xA9")},
      {400, "application/json", R"({"code":"x"})", ClientError::api(400, "http", R"({"code":"x"})")},
      {400, "application/json; charset=utf-16le", std::string("{\0}\0", 4), ClientError::api(400, "http", "{}")},
      // Labels that glibc reads as UTF-8 without checking it: what is not UTF-8 still is U+FFFD.
      {502, "text/plain; charset=UTF-8//", passed_through, ClientError::api(502, "http", passed_through_text)},
      {502, "text/plain; charset=iso-10646/utf8/", passed_through, ClientError::api(502, "http", passed_through_text)},
  };
  for (const auto& c : cases) {
    // Stays empty when the row has no body. Otherwise it views the row's own string, which lives
    // as long as the table.
    std::optional<std::span<const std::uint8_t>> body;
    if (c.body) body = bytes(*c.body);
    EXPECT_EQ(error_from_reply(c.status, c.content_type, body), c.expected)
        << c.status << " " << c.content_type.value_or("-") << " "
        << error_from_reply(c.status, c.content_type, body).debug();
  }
}

TEST(ErrorReply, CharsetParameter) {
  // The name is matched whatever its case, and the value loses its quotes and outer spaces and is
  // put in lower case. The last row has no media type in front, so "charset=utf-8" is not a
  // parameter and the result is empty.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"text/html; charset=UTF-8", "utf-8"},
      {"text/html;charset=\"euc-kr\"", "euc-kr"},
      {"text/html; q=1; CHARSET = latin1 ", "latin1"},
      {"text/html", ""},
      {"charset=utf-8", ""},
  };
  for (const auto& [type, charset] : cases) EXPECT_EQ(charset_of(type), charset) << type;
}

}  // namespace
}  // namespace qm::api
