// Server addresses: what is accepted and how it reads, what is refused and with which text,
// and the endpoints and requests built from a base address.

#include <gtest/gtest.h>

#include "api/address.hpp"

namespace qm::api {
namespace {

std::string normalized(std::string_view text) {
  auto url = normalize_server_url(text);
  return url ? url->text() : "ERR " + url.error().display();
}

TEST(ServerAddress, AcceptedAndRefused) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  chat.example.com/ ", "https://chat.example.com/"},
      {"\xE3\x80\x80"
       "chat.example.com\t",
       "https://chat.example.com/"},
      {"https://Chat.Example.COM:443///", "https://chat.example.com/"},
      {"https://chat.example.com:8443/team/", "https://chat.example.com:8443/team"},
      {"http://localhost:8080", "https://localhost:8080/"},
      {"http://LocalHost:8080/qm", "https://localhost:8080/qm"},
      {"http://127.0.0.2:9000/base", "https://127.0.0.2:9000/base"},
      {"http://127.1", "https://127.0.0.1/"},
      {"http://[::1]:3000", "https://[::1]:3000/"},
      {"http://[0:0::1]:3000/x", "https://[::1]:3000/x"},
      {"https://192.168.0.10", "https://192.168.0.10/"},
      {"https://[2001:DB8::1]", "https://[2001:db8::1]/"},
      {"https://채팅.example.com", "https://xn--ou6bo7j.example.com/"},
      {"https://BÜCHER.example/", "https://xn--bcher-kva.example/"},
      {"https://bücher.example", "https://xn--bcher-kva.example/"},
      {"https://ＡＢＣ.example", "https://abc.example/"},
      {"https://a。b．c｡example", "https://a.b.c.example/"},
      {"https://XN--Bcher-KVA.example", "https://xn--bcher-kva.example/"},
      {"https://ex--ample.com", "https://ex--ample.com/"},
      {"https://Fa%C3%9F.de", "https://xn--fa-hia.de/"},
      {"https://a/b/../c/./d", "https://a/c/d"},
      {"https://a/a b", "https://a/a%20b"},
      {"h//.", "https://h/"},
      {"https://host/a/b/..", "https://host/a"},
      {"https://host/a/b/./", "https://host/a/b"},
      {"", "ERR 잘못된 서버 주소: empty host"},
      {"   ", "ERR 잘못된 서버 주소: empty host"},
      {"https://:443", "ERR 잘못된 서버 주소: empty host"},
      {"https://user@", "ERR 잘못된 서버 주소: empty host"},
      {"chat.example.com:99999", "ERR 잘못된 서버 주소: invalid port number"},
      {"chat.example.com:8a", "ERR 잘못된 서버 주소: invalid port number"},
      {"https://1.2.3.256", "ERR 잘못된 서버 주소: invalid IPv4 address"},
      {"https://[::1", "ERR 잘못된 서버 주소: invalid IPv6 address"},
      {"https://[1::2::3]", "ERR 잘못된 서버 주소: invalid IPv6 address"},
      {"https://a b.com", "ERR 잘못된 서버 주소: invalid domain character"},
      {"https://a%25b.com", "ERR 잘못된 서버 주소: invalid domain character"},
      {"https://a\xFF.com", "ERR 잘못된 서버 주소: invalid international domain name"},
      {"https://xn--abc.example", "ERR 잘못된 서버 주소: invalid international domain name"},
      {"https://a\xE2\x80\x8D"
       "b.example",
       "ERR 잘못된 서버 주소: invalid international domain name"},
      {"https://a%00b.com", "ERR 잘못된 서버 주소: invalid domain character"},
      {"https://a＜b.com", "ERR 잘못된 서버 주소: invalid domain character"},
      {"1http://x", "ERR 잘못된 서버 주소: relative URL without a base"},
      {"http://chat.example.com", "ERR 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요."},
      {"http://localhost.example.com", "ERR 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요."},
      {"http://10.0.0.1", "ERR 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요."},
      {"ftp://localhost", "ERR 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요."},
      {"wss://chat.example.com", "ERR 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요."},
      {"qm://chat.example.com", "ERR 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요."},
      {"https://kim@chat.example.com", "ERR 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요."},
      {"https://:pw@chat.example.com", "ERR 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요."},
      {"https://chat.example.com/?team=1", "ERR 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요."},
      {"https://chat.example.com/#top", "ERR 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요."},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(normalized(input), expected) << input;
    // A normalised address is its own normal form.
    if (!expected.starts_with("ERR")) {
      // The second pass catches a normal form that would change again, such as a path losing one
      // slash per call. Refusal rows are skipped because their expected text is a message, not an
      // address.
      EXPECT_EQ(normalized(expected), expected) << input;
    }
  }
}

// Hosts are held to the DNS limits after mapping: 63 octets a label, 253 a name (a final "."
// not counted), whatever the label's script; a long host is refused, never cut or wrapped.
TEST(ServerAddress, HostLengthLimits) {
  auto repeat = [](std::string_view unit, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += unit;
    return out;
  };
  const std::string label63 = repeat("a", 63);
  // Three labels of 63 with their dots make 3 * 64 = 192, and 61 more letters make 253. Adding one
  // "b" later gives a last label of 62, still within the label limit, so that row can fail on the
  // length of the name alone.
  const std::string name253 = repeat(label63 + ".", 3) + repeat("b", 61);
  std::string distinct_cjk;
  // 16000 different characters from U+4E00 to U+8C7F, which all take three bytes in UTF-8: a
  // 48000-byte label with no repeats to shorten the work of an encoder.
  for (char32_t c = 0x4E00; c < 0x4E00 + 16000; ++c) {
    // The three bytes carry the top 4, middle 6 and low 6 bits. U+4E00 gives E4 B8 80.
    distinct_cjk += static_cast<char>(0xE0 | c >> 12);
    distinct_cjk += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    distinct_cjk += static_cast<char>(0x80 | (c & 0x3F));
  }
  const std::string refused = "ERR 잘못된 서버 주소: invalid international domain name";
  // The rows sit on both sides of a limit. "ü" with 55 letters encodes to 4 + 55 + 4 = 63 octets
  // and passes; 56 letters make 64 and fail. The final dot of a 253-octet name is accepted and
  // kept in the text. For the row of 3855 two-byte characters followed by U+10FFFF, the Punycode
  // step is 1113982 * 3856 = 4295514592, just past 2^32, so a 32-bit sum that wrapped could
  // produce a short, wrong label.
  const std::pair<std::string, std::string> cases[] = {
      {label63 + ".example", "https://" + label63 + ".example/"},
      {label63 + "a.example", refused},
      {"ü" + repeat("a", 55) + ".example", "https://xn--" + repeat("a", 55) + "-oxf.example/"},
      {"ü" + repeat("a", 56) + ".example", refused},
      {name253, "https://" + name253 + "/"},
      {name253 + ".", "https://" + name253 + "./"},
      {name253 + "b", refused},
      {repeat("\xC2\x80", 3855) + "\xF4\x8F\xBF\xBF.example", refused},
      {distinct_cjk + ".example", refused},
  };
  // The message shows the first 80 bytes because the longest host here runs to 48 KB.
  for (const auto& [host, expected] : cases) EXPECT_EQ(normalized(host), expected) << host.substr(0, 80);
}

TEST(ServerAddress, RefusalIsInvalidUrl) {
  auto url = normalize_server_url("http://chat.example.com");
  ASSERT_FALSE(url);
  // Compares the error value itself. The tables above see nothing but the displayed text, which
  // would not reveal a change of error kind.
  EXPECT_EQ(url.error(), ClientError::invalid_url("인증서가 있는 https:// 서버 주소를 입력하세요."));
}

TEST(ServerAddress, LoopbackHosts) {
  const std::pair<std::string_view, bool> cases[] = {
      {"https://localhost/", true},
      {"https://LOCALHOST:1/", true},
      {"https://lOcAlHoSt/", true},
      {"https://127.0.0.1/", true},
      {"https://127.255.0.9/", true},
      {"https://[::1]/", true},
      {"https://localhost.example/", false},
      {"https://localhostx/", false},
      {"https://128.0.0.1/", false},
      {"https://[::2]/", false},
      {"https://[::ffff:127.0.0.1]/", false},
      {"https://example.com/", false},
      {"qm://localhost/", true},
      {"qm://127.0.0.5/", true},
      {"qm://127.1/", false},
      {"qm://[::1]/", true},
      {"mailto:localhost", false},
  };
  for (const auto& [text, loopback] : cases) {
    auto url = Url::parse(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(is_loopback_host(*url), loopback) << text;
  }
}

TEST(ServerAddress, Endpoints) {
  // The gateway and relay swap https for wss and keep the port and the base path, so a server
  // mounted under "/team" gets "/team/api/v1/gateway". In the last row http has already become
  // https before the endpoints are built.
  struct Case {
    std::string_view base, api, gateway, relay;
  } cases[] = {
      {"chat.example.com", "https://chat.example.com/api/v1", "wss://chat.example.com/api/v1/gateway",
       "wss://chat.example.com/api/v1/p2p/relay"},
      {"https://chat.example.com/team/", "https://chat.example.com/team/api/v1",
       "wss://chat.example.com/team/api/v1/gateway", "wss://chat.example.com/team/api/v1/p2p/relay"},
      {"http://localhost:8443", "https://localhost:8443/api/v1", "wss://localhost:8443/api/v1/gateway",
       "wss://localhost:8443/api/v1/p2p/relay"},
  };
  for (const auto& c : cases) {
    auto base = normalize_server_url(c.base);
    ASSERT_TRUE(base) << c.base;
    EXPECT_EQ(api_root(*base), c.api);
    EXPECT_EQ(gateway_url(*base), c.gateway);
    // The token travels in the authorization value and does not appear in the relay address, which
    // is compared in full.
    auto relay = p2p_relay_url(*base, "tok");
    EXPECT_EQ(relay.url, c.relay);
    EXPECT_EQ(relay.authorization, "Bearer tok");
  }
}

TEST(ServerAddress, RequestsCarryTheTokenOnlyWhenItCanStandInAHeader) {
  auto base = normalize_server_url("https://chat.example.com/team/");
  ASSERT_TRUE(base);
  // The base lost its trailing slash when normalised, so joining gives one slash between "team"
  // and "api". The path's query passes through unchanged.
  HttpRequest signed_in = api_request(*base, "abc.def", "GET", "/users/@me?x=1");
  EXPECT_EQ(signed_in.url, "https://chat.example.com/team/api/v1/users/@me?x=1");
  // Looked up in lower case here and capitalised on the next line: header names are found whatever
  // their case.
  ASSERT_TRUE(signed_in.headers.find("authorization"));
  EXPECT_EQ(*signed_in.headers.find("Authorization"), "Bearer abc.def");
  EXPECT_FALSE(signed_in.build_error);

  // An empty token means a signed-out request, which is valid without the header. It is not a
  // build error.
  HttpRequest anonymous = api_request(*base, "", "POST", "/auth/login");
  EXPECT_FALSE(anonymous.headers.find("Authorization"));
  EXPECT_FALSE(anonymous.build_error);

  // A line feed, a carriage return or a byte outside ASCII makes the token unusable. In the second
  // value it is the "\r" that counts, since a tab alone is accepted at the end of this test.
  for (std::string_view bad : {"line\nfeed", "tab\tok\r", "kor\xED\x95\x9C"}) {
    HttpRequest r = api_request(*base, bad, "GET", "/users/@me");
    ASSERT_TRUE(r.build_error) << bad;
    // The error text must not quote the token, as it ends up in messages and logs of failed
    // requests.
    EXPECT_EQ(r.build_error->find(bad), std::string::npos);
    EXPECT_FALSE(r.headers.find("Authorization"));
  }
  EXPECT_FALSE(api_request(*base, "with\ttab", "GET", "/x").build_error);
}

TEST(Url, SerialisesLikeABrowser) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"HTTPS://EXAMPLE.com:443/a/%7e?q=a b#f g", "https://example.com/a/%7e?q=a%20b#f%20g"},
      {"https:\\\\example.com\\a\\b", "https://example.com/a/b"},
      {"https://example.com/a/..", "https://example.com/"},
      {"https://example.com/a/%2e%2E/b", "https://example.com/b"},
      {"https://ex%41mple.com/", "https://example.com/"},
      {"https://0x7f.1/", "https://127.0.0.1/"},
      {"https://[::ffff:1.2.3.4]/", "https://[::ffff:102:304]/"},
      {"https://[1:0:0:2:0:0:0:3]/", "https://[1:0:0:2::3]/"},
      {"wss://h:443/x", "wss://h/x"},
      {"https://u:p@h/", "https://u:p@h/"},
      {"qm://Host/Path", "qm://Host/Path"},
      {"mailto:someone", "mailto:someone"},
      {"a:/.//x", "a:/.//x"},
      {"a:/..//x/", "a:/.//x/"},
      {"file:///etc/passwd", "file:///etc/passwd"},
      {"file:/etc", "file:///etc"},
      {"file://localhost/etc", "file:///etc"},
      {"file://Server/share", "file://server/share"},
      {"file:////x", "file:////x"},
  };
  for (const auto& [in, out] : cases) {
    auto url = Url::parse(in);
    ASSERT_TRUE(url) << in << ": " << url.error();
    EXPECT_EQ(url->text(), out) << in;
    // What an address writes reads back as the same address.
    EXPECT_EQ(Url::parse(url->text()), url) << in;
  }
  const std::pair<std::string_view, std::string_view> hosts[] = {
      {"file:///etc/passwd", ""},
      {"file://server/share", "server"},
      {"a:/.//x", ""},
      {"a://x/", "x"},
  };
  for (const auto& [in, host] : hosts) EXPECT_EQ(Url::parse(in)->host, host) << in;
  // A file address takes no port, so the ":" is judged as part of the host name and refused there.
  EXPECT_EQ(Url::parse("file://h:80/").error(), "invalid domain character");
  // 443 is not the default for http, so the port is stored. Once the scheme is https it is the
  // default and drops out of the text.
  auto url = Url::parse("http://h:443/p?q");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->port, 443);
  ASSERT_TRUE(url->set_scheme("https"));
  EXPECT_EQ(url->text(), "https://h/p?q");
  EXPECT_EQ(url->target(), "/p?q");
  // A web scheme cannot be switched to one outside the web set, because the two kinds follow
  // different host and path rules.
  EXPECT_FALSE(url->set_scheme("qm"));
}

}  // namespace
}  // namespace qm::api
