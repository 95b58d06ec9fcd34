// The request transport without a VM: body builder, base64, the framing of the
// wire form, the reading of raw responses and the response envelope.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/NotificationCenter.h"
#include "game/host/HostCallbacks.h"
#include "game/host/HostSettings.h"
#include "game/host/JavaInvoke.h"
#include "game/online/JSONX.h"
#include "game/online/base64.h"
#include "tests/host/HostTestSupport.h"

namespace {

TEST(JSONX, MembersKeepOrderTypesAndDuplicates) {
  JSONX json;
  json.add("game", "orvane");
  json.addInt("n", -1);
  json.addfloat("whole", 1234.0f);
  // The float is widened to double before printing, so the nearest float to 0.1 shows as
  // 0.10000000149011612.
  json.addfloat("tenth", 0.1f);
  // A repeated name is appended as a further member; the first one is neither replaced nor moved.
  json.add("game", "again");
  EXPECT_EQ(json.getJSON(), R"({"game":"orvane","n":-1,"whole":1234.0,"tenth":0.10000000149011612,"game":"again"})");
}

TEST(JSONX, EmptyObjectAndEscapes) {
  EXPECT_EQ(JSONX().getJSON(), "{}");
  JSONX json;
  // The explicit length of 10 counts the bytes of the text. Quote, backslash, line break and
  // control byte are escaped, while the two UTF-8 bytes of the last letter pass through unchanged.
  json.add("t", std::string("a\"b\\c\nd\x01\xc3\xa9", 10));
  EXPECT_EQ(json.getJSON(), "{\"t\":\"a\\\"b\\\\c\\nd\\u0001\xc3\xa9\"}");
}

TEST(JSONX, CopiesTextsItIsGiven) {
  JSONX json;
  {
    std::string key = "name", value = "short-lived";
    json.add(key, value);
    // Overwriting the strings, and then leaving the block, would show up in the output if JSONX
    // had kept pointers to them.
    key.assign("XXXX");
    value.assign("YYYYYYYYYYY");
  }
  EXPECT_EQ(json.getJSON(), R"({"name":"short-lived"})");
}

struct Base64Case {
  std::string bytes;
  std::string text;
};

TEST(Base64, EncodesAndDecodesRfc4648Vectors) {
  // The last row has bytes 00 ff fe, whose four groups of six bits are 0, 15, 63 and 62: "AP/+".
  // It covers both special characters and a leading NUL, which is why its length is given.
  const std::vector<Base64Case> cases = {{"", ""},
                                         {"f", "Zg=="},
                                         {"fo", "Zm8="},
                                         {"foo", "Zm9v"},
                                         {"foob", "Zm9vYg=="},
                                         {"fooba", "Zm9vYmE="},
                                         {"foobar", "Zm9vYmFy"},
                                         {std::string("\0\xff\xfe", 3), "AP/+"}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64::base64_encode(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                    static_cast<uint32_t>(c.bytes.size())),
              c.text);
    EXPECT_EQ(base64::base64_decode(c.text), c.bytes) << c.text;
  }
  // The alphabet excludes the padding sign "=".
  EXPECT_EQ(base64::base64_chars.size(), 64u);
}

TEST(Base64, DecodeStopsAtPaddingOrForeignCharacter) {
  // Here text is not the encoding of bytes, so decoding alone is checked. Three characters carry
  // 18 bits and give two bytes; a single one carries 6, too few for a byte.
  const std::vector<Base64Case> cases = {
      {"f", "Zg=trailing"},   // stops at "="
      {"f", "Zg ZZZZ"},       // third character is a space: one byte
      {"foo", "Zm9vY"},       // a single left-over character yields nothing
      {"foo", "Zm9v\nYmFy"},  // a line break ends the text
      {"fo", "Zm8"},          // partial group of three without padding
      {"", "*Zm9v"},
  };
  for (const auto& c : cases) EXPECT_EQ(base64::base64_decode(c.text), c.bytes) << c.text;
}

TEST(Base64, RoundTripsEveryByteValue) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // The lengths leave 2, 0 and 1 bytes over after groups of three, so one padding sign, none and
  // two are each covered. Only 256 includes the byte 0xff.
  for (size_t length : {size_t{254}, size_t{255}, size_t{256}}) {
    std::string part = bytes.substr(0, length);
    auto text = base64::base64_encode(reinterpret_cast<const unsigned char*>(part.data()),
                                      static_cast<uint32_t>(part.size()));
    // The encoder must not wrap long output: the decoder stops at a line break and would lose the
    // rest.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(base64::base64_decode(text), part);
  }
}

struct ReplaceCase {
  std::string text, from, to, expected;
};

TEST(ReplaceAll, ReplacesEveryOccurrenceWithoutRescanning) {
  const std::vector<ReplaceCase> cases = {
      {"a\nb\n\nc", "\n", "", "abc"},
      {"aaa", "a", "aa", "aaaaaa"},  // the replacement is never searched again
      {"x y  z", " ", "", "xyz"},
      {"abcabc", "bc", "-", "a-a-"},
      {"none", "q", "r", "none"},
      {"keep", "", "zz", "keep"},  // an empty pattern leaves the text alone
      {"", "a", "b", ""},
  };
  for (const auto& c : cases) {
    // replaceAll works in place, so each case runs on a copy and the message can still show the
    // input.
    std::string text = c.text;
    javaInvoke::replaceAll(text, c.from, c.to);
    EXPECT_EQ(text, c.expected) << c.text << " / " << c.from;
  }
}

// The settings are shared by the whole process, so TearDown puts the defaults back for later
// tests. The path in the server URL must not appear in the Host line or the request line.
class Framing : public ::testing::Test {
 protected:
  void SetUp() override {
    HostSettings settings;
    settings.server = "https://games.example.org:8443/ignored";
    settings.credential = "QUJDREVGR0hJSktM";
    setHostSettings(settings);
  }
  void TearDown() override { setHostSettings(HostSettings{}); }
};

TEST_F(Framing, BuildsTheExactWireFormWithACleanedBody) {
  // Cleaning removes spaces and line breaks, even inside a quoted value: "a b" becomes "ab".
  // Content-Length is that of the cleaned body, {"game":"ab"}, which is 13 bytes.
  std::string raw = javaInvoke::getHTTPRequestData("/Score.svc/Rest/devid", "{\"game\":\"a b\"}\n");
  EXPECT_EQ(raw,
            "POST /Score.svc/Rest/devid HTTP/1.1\r\nKelvoraAuth: Basic QUJDREVGR0hJSktM\r\n"
            "Content-Type: application/json\r\nHost: games.example.org:8443\r\nContent-Length: 13\r\n\r\n"
            "{\"game\":\"ab\"}");
}

TEST_F(Framing, ContentLengthCountsBytesNotCharacters) {
  // The body has nine characters, but the accented letter takes two bytes, hence 10.
  std::string raw = javaInvoke::getHTTPRequestData("/p", "{\"n\":\"\xc3\xa9\"}");
  EXPECT_NE(raw.find("Content-Length: 10\r\n"), std::string::npos);
}

TEST(HostSettings, HostNameFromServerUrl) {
  // Scheme, user part, path and query are dropped, while a port is kept. A text without a scheme
  // is taken as the host itself.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://127.0.0.1:8080", "127.0.0.1:8080"},
      {"https://games.example.org/", "games.example.org"},
      {"https://user@games.example.org:99/x?y", "games.example.org:99"},
      {"games.example.org", "games.example.org"},
  };
  for (const auto& [url, host] : cases) {
    HostSettings settings;
    settings.server = url;
    EXPECT_EQ(settings.serverHostName(), host) << url;
  }
}

struct ParseCase {
  const char* name;
  std::string response;
  std::string body;
};

TEST(ParseHTTPData, TakesTheDeclaredLengthFromTheEnd) {
  // The body is cut from the end and not from the blank line: length 5 on "xxhello" gives "hello".
  // In the whole-text case 1 + 2 + 18 + 2 = 23 bytes, the largest length that still fits. Without
  // a CRLF after the number, or with one directly after the space, everything behind that space is
  // returned.
  const std::vector<ParseCase> cases = {
      {"length then CRLF", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nxxhello", "hello"},
      {"white space and sign", "HTTP/1.1 200 OK\r\nContent-Length:  +5\r\n\r\nhello", "hello"},
      {"digits then garbage", "HTTP/1.1 200 OK\r\nContent-Length: 5abc\r\n\r\nhello", "hello"},
      {"no CRLF after the number", "HTTP/1.1 200 OK\r\nContent-Length: 5 trailing", "5 trailing"},
      {"CRLF right after the space", "HTTP/1.1 200 OK\r\nContent-Length: \r\nrest", "\r\nrest"},
      {"no header", "HTTP/1.1 200 OK\r\n\r\nbody", ""},
      {"header at position 0", "Content-Length: 4\r\n\r\nbody", ""},
      {"header is case-sensitive", "HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\nbody", ""},
      {"zero length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
      {"whole text", "X\r\nContent-Length: 23\r\n", "X\r\nContent-Length: 23\r\n"},
      // Lengths the text cannot hold give the empty text instead of reading out of range.
      {"negative", "HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\nabc", ""},
      {"not a number", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\nabc", ""},
      {"larger than the text", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nabc", ""},
      {"overflows", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nabc", ""},
      {"header name at the very end", "HTTP/1.1 200 OK\r\nContent-Length:", ""},
      {"name and space only", "HTTP/1.1 200 OK\r\nContent-Length: ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(javaInvoke::parseHTTPData(c.response), c.body) << c.name;
}

// Collects the text of each "httpresponse" notification. The tests look at posted right after the
// call, so the envelope has to be delivered before httpResponse returns.
class Envelope : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::NotificationCenter::instance().addObserver(
        this, [this](engine::Ref* object) { posted.push_back(static_cast<engine::TextRef*>(object)->text()); },
        "httpresponse");
  }
  void TearDown() override { engine::NotificationCenter::instance().removeAllObservers(this); }
  std::vector<std::string> posted;
};

TEST_F(Envelope, WrapsDataThenCommandAsEscapedStrings) {
  hostcallbacks::httpResponse("devkey", R"({"status":"success"})");
  ASSERT_EQ(posted.size(), 1u);
  // The body is embedded as a string and not as an object, so its quotes are escaped; parsing the
  // envelope gives back the original text, as checked below.
  EXPECT_EQ(posted[0], R"({"data":"{\"status\":\"success\"}","command":"devkey"})");
  rapidjson::Document envelope;
  envelope.Parse(posted[0].c_str());
  ASSERT_TRUE(envelope.IsObject());
  EXPECT_STREQ(envelope["data"].GetString(), R"({"status":"success"})");
}

TEST_F(Envelope, EmptyBodyIsPostedAsNoConnection) {
  // An empty body still produces a notification, so a waiting screen learns that its request has
  // ended.
  hostcallbacks::httpResponse("devkey", "");
  EXPECT_EQ(posted, (std::vector<std::string>{R"({"data":"","command":"devkey"})"}));
}

TEST_F(Envelope, LargeBodiesAreNotCut) {
  std::string big(300000, 'x');
  hostcallbacks::httpResponse("messages", big);
  ASSERT_EQ(posted.size(), 1u);
  // The letter x needs no escaping, so the envelope must be exactly the body plus the fixed frame
  // around it.
  EXPECT_EQ(posted[0].size(), big.size() + std::string(R"({"data":"","command":"messages"})").size());
}

TEST_F(Envelope, LogsCommandAndSizeButNeverTheBody) {
  LogCapture log;
  const std::string body = R"({"status":"success","token":"s3cr3t-token"})";
  hostcallbacks::httpResponse("login", body);
  // The log line gives the body's size in its place, so a token in a login answer does not reach
  // the log.
  EXPECT_TRUE(log.contains("CPP call success: login (" + std::to_string(body.size()) + " bytes)"));
  EXPECT_TRUE(log.contains("httpresponse: login"));
  EXPECT_FALSE(log.contains("s3cr3t-token"));
}

}  // namespace

namespace {

TEST(HostSettings, FileThenEnvironmentThenCommandLine) {
  std::string folder = privateFolder();
  {
    std::ofstream conf(folder + "/ornaly.conf");
    // The lines mix a comment, spaces around "=" and at the ends, an unknown name and a line
    // without "=". The last two are reported, and the valid settings are still read.
    conf << "# deployment\nserver = http://file.example:1\ncredential=fromfile\n  modulus = M  \n"
         << "delement = D\njvm_heap_mb = 96\nbogus = 1\nno equals sign\n";
  }
  // Restricts the file to its owner whatever the umask, since the first load must not give the
  // warning about other users.
  std::filesystem::permissions(folder + "/ornaly.conf",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Variables from the shell that started the tests would override the file's values expected
  // below.
  unsetenv("ORNALY_SERVER");
  unsetenv("ORNALY_MODULUS");
  setenv("ORNALY_CREDENTIAL", "fromenv", 1);
  setenv("ORNALY_JVM_HEAP_MB", "5", 1);  // out of range: the file's value stays
  LogCapture log;
  HostSettings settings = loadHostSettings(folder);
  EXPECT_EQ(settings.server, "http://file.example:1");
  EXPECT_EQ(settings.credential, "fromenv");
  EXPECT_EQ(settings.modulus, "M");
  EXPECT_EQ(settings.delement, "D");
  EXPECT_EQ(settings.jvmHeapMb, 96);
  EXPECT_TRUE(log.contains("unknown setting \"bogus\""));
  EXPECT_TRUE(log.contains("without \"=\""));
  EXPECT_TRUE(log.contains("ignoring JVM heap size from ORNALY_JVM_HEAP_MB"));
  EXPECT_FALSE(log.contains("readable by other users"));
  // The file's credential loses to the environment's, but its value must still not be logged.
  EXPECT_FALSE(log.contains("fromfile"));
  // The second argument stands for the command line and wins over the server named in the file.
  EXPECT_EQ(loadHostSettings(folder, "https://cli.example").server, "https://cli.example");
  // The environment belongs to the whole process, so what this test set is removed again.
  unsetenv("ORNALY_CREDENTIAL");
  unsetenv("ORNALY_JVM_HEAP_MB");

  std::filesystem::permissions(folder + "/ornaly.conf", std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  // A second capture begins after the mode change, so the warning must come from the load that
  // follows.
  LogCapture warned;
  loadHostSettings(folder);
  EXPECT_TRUE(warned.contains("readable by other users"));
}

TEST(HostSettings, DefaultsWithoutAFile) {
  // With the variable unset and no ornaly.conf in the fresh folder, what remains are the built-in
  // defaults.
  unsetenv("ORNALY_SERVER");
  HostSettings settings = loadHostSettings(privateFolder());
  EXPECT_EQ(settings.server, "http://127.0.0.1:8080");
  EXPECT_EQ(settings.jvmHeapMb, 64);
  EXPECT_TRUE(settings.credential.empty());
}

}  // namespace
