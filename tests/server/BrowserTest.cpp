// The server as browsers meet it: CORS for the allowed origins only, and the
// page's files served from the web root with their types, compression and
// validators, never a byte from outside the folder.
#include "TestServer.h"

#include "server/http/WebRoot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <zlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>

namespace ornaly::testing {
namespace {

constexpr const char* kPage = "https://play.ornaly.test";

// A header's value in an answer ("" when absent); names compare case-blind.
std::string header(const HttpAnswer& answer, std::string name) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold.
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  // Lower-casing keeps the length, so a position found in this copy is valid in the original
  // headers. The value is then cut from the original and keeps its case.
  std::string all = lower(answer.headers);
  // The leading line break ties the match to a whole header name: asking for "Type" does not find
  // "Content-Type". It works for the first header too as long as the status line stands before it.
  std::string wanted = "\r\n" + lower(name) + ": ";
  auto at = all.find(wanted);
  if (at == std::string::npos) return "";
  auto start = at + wanted.size();
  // If no line break follows, find returns npos and the resulting length is far too large, which
  // substr reads as "to the end".
  return answer.headers.substr(start, answer.headers.find("\r\n", start) - start);
}

// Searches for the common prefix of the CORS headers, so a test can demand that none of them is
// present without naming each.
bool hasCorsHeader(const HttpAnswer& answer) {
  std::string all = answer.headers;
  for (char& c : all) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return all.find("access-control-") != std::string::npos;
}

// Puts the header directly behind the request line, ahead of the others, so the body and its
// Content-Length stay as they were. An empty origin leaves the request unchanged, which stands for
// a client that sends none. The request must contain a line break.
std::string withOrigin(std::string request, const std::string& origin) {
  if (origin.empty()) return request;
  return request.insert(request.find("\r\n") + 2, "Origin: " + origin + "\r\n");
}

// The Origin and the two Access-Control-Request headers are what make an OPTIONS request a
// preflight. The wanted header names are in lower case, as browsers send them.
std::string preflight(const std::string& origin) {
  return "OPTIONS /Score.svc/Rest/myrank HTTP/1.1\r\nHost: ornaly.test\r\nOrigin: " + origin +
         "\r\nAccess-Control-Request-Method: POST\r\nAccess-Control-Request-Headers: kelvoraauth,content-type\r\n\r\n";
}

TEST(Cors, OriginsAreCheckedInTheSettings) {
  // The host is stored in lower case because browsers send it that way in the Origin header, which
  // has to match. Blanks after the commas are dropped, and a port or a bracketed IPv6 address is
  // kept.
  auto good = config::parse("cors_origins = https://Play.Ornaly.test, http://localhost:8080, http://[::1]:9000\n",
                            "test.conf");
  ASSERT_TRUE(good.settings) << good.error;
  EXPECT_EQ(good.settings->corsOrigins,
            (std::vector<std::string>{"https://play.ornaly.test", "http://localhost:8080", "http://[::1]:9000"}));
  // An origin is a scheme, a host and perhaps a port, nothing more. The list covers the wildcard,
  // a missing or foreign scheme, a trailing slash or path, a missing host, a blank inside the
  // host, an empty, overlong or doubled port and an unclosed bracket.
  for (const char* bad : {"*", "play.ornaly.test", "https://play.ornaly.test/", "https://play.ornaly.test/game",
                          "ftp://x.test", "https://x.test:", "https://x.test:123456", "https://", "https://a b.test",
                          "https://x.test:80:81", "http://[::1"}) {
    auto loaded = config::parse(std::string("cors_origins = ") + bad + "\n", "test.conf");
    EXPECT_FALSE(loaded.settings) << bad;
  }
}

// Sends the same device registration under several origins, then the matching preflight, and
// checks that an origin is either echoed or gets no CORS header at all.
TEST(Cors, OnlyAllowedOriginsGetCorsHeaders) {
  TestServer server([](config::Settings& s) { s.corsOrigins = {kPage, "http://localhost:8080"}; });
  const std::string devid = gameRequest("/Score.svc/Rest/devid", R"({"game":"orvane"})", kCredential);
  // The refused origins each differ from an allowed one in a single respect: another port, http
  // for https, or a longer host that begins with the allowed one. A prefix comparison would let
  // the last kind through. Browsers send "null" for pages without a usable origin, and it is no
  // wildcard.
  const struct {
    std::string origin;
    bool allowed;
  } cases[] = {
      {kPage, true},
      {"http://localhost:8080", true},
      {"", false},
      {"https://evil.test", false},
      {"https://play.ornaly.test:444", false},
      {"http://play.ornaly.test", false},
      {"https://play.ornaly.test.evil.test", false},
      {"null", false},
  };
  for (const auto& c : cases) {
    HttpAnswer post = httpExchange(server.port(), withOrigin(devid, c.origin));
    // A foreign origin still gets its 200. CORS decides whether the browser lets a page read the
    // answer; it does not stop the request from being carried out.
    EXPECT_EQ(post.status, 200) << c.origin << " " << post.body;
    EXPECT_EQ(header(post, "Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
    // Expected on refused origins as well. Otherwise a cache could store an answer without the
    // CORS header and hand it to an allowed page.
    EXPECT_NE(header(post, "Vary").find("Origin"), std::string::npos) << "caches must key on the origin";
    if (!c.allowed) {
      EXPECT_FALSE(hasCorsHeader(post)) << c.origin << "\n" << post.headers;
    }
    // A preflight always names an origin, so the case without one ends here.
    if (c.origin.empty()) continue;

    HttpAnswer pre = httpExchange(server.port(), preflight(c.origin));
    if (c.allowed) {
      EXPECT_EQ(pre.status, 204) << c.origin;
      EXPECT_EQ(header(pre, "Access-Control-Allow-Origin"), c.origin);
      EXPECT_NE(header(pre, "Access-Control-Allow-Methods").find("POST"), std::string::npos);
      EXPECT_NE(header(pre, "Access-Control-Allow-Headers").find("KelvoraAuth"), std::string::npos);
      EXPECT_NE(header(pre, "Access-Control-Allow-Headers").find("Content-Type"), std::string::npos);
      EXPECT_TRUE(pre.body.empty());
      EXPECT_EQ(header(pre, "Content-Length"), "") << "a 204 has no length";
    } else {
      EXPECT_EQ(pre.status, 403) << c.origin;
      EXPECT_FALSE(hasCorsHeader(pre)) << c.origin << "\n" << pre.headers;
    }
  }
}

// With the default settings the list of origins is empty, which must mean that no origin is
// allowed and not that all are.
TEST(Cors, WithoutAllowedOriginsNoAnswerCarriesCorsHeaders) {
  TestServer server;
  HttpAnswer post = httpExchange(
      server.port(), withOrigin(gameRequest("/Score.svc/Rest/devid", R"({"game":"orvane"})", kCredential), kPage));
  EXPECT_EQ(post.status, 200);
  EXPECT_FALSE(hasCorsHeader(post)) << post.headers;
  HttpAnswer pre = httpExchange(server.port(), preflight(kPage));
  EXPECT_EQ(pre.status, 403);
  EXPECT_FALSE(hasCorsHeader(pre)) << pre.headers;
  // An OPTIONS that is no preflight is an ordinary request for the dispatcher.
  EXPECT_EQ(httpExchange(server.port(), "OPTIONS /Score.svc/Rest/devid HTTP/1.1\r\nHost: x\r\n\r\n").status, 405);
}

// Unpacks a gzip answer so it can be compared with the source file. Failures come back as marker
// texts, which match no expected body, so the caller's comparison fails without a separate error
// path.
std::string inflateGzip(const std::string& packed) {
  z_stream stream{};
  // 15 is the largest window and adding 16 makes zlib accept the gzip wrapper only. A body in
  // plain zlib format would be reported as corrupt, as it should be for an answer labelled gzip.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return "<inflate failed>";
  std::string out;
  char chunk[65536];
  // zlib's input pointer is not const by default, hence the cast; inflate only reads from it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  int result = Z_OK;
  // Ends at the end of the stream or at the first error. Input that was cut short ends it too:
  // once no progress is possible inflate returns Z_BUF_ERROR, and the result is then not
  // Z_STREAM_END.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    // avail_out is the room left in the chunk, so the difference is what this round produced.
    out.append(chunk, sizeof chunk - stream.avail_out);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END ? out : "<corrupt gzip>";
}

// Creates the parent folders first, so a test can name a nested path directly. The stream is a
// temporary that closes at the end of its statement, which means the content is on disk before the
// next step reads it or changes its time.
void write(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Moves the file's access and modification times into the past by the given number of seconds, so
// a test can make one file older than another without waiting.
void setAge(const std::filesystem::path& path, long secondsAgo) {
  timeval now{};
  gettimeofday(&now, nullptr);
  timeval times[2] = {{now.tv_sec - secondsAgo, 0}, {now.tv_sec - secondsAgo, 0}};
  utimes(path.c_str(), times);
}

// A built page: the files an Emscripten build writes, precompressed siblings,
// and things that must never be served.
struct Page {
  // Must be declared before root, whose initial value uses it. The served folder is a subfolder of
  // it, which leaves room for a file just outside that "../" would reach.
  TempDir outside;
  std::filesystem::path root = outside.path() / "web";
  std::string wasm, script, data;

  Page() {
    for (int i = 0; i < 4000; ++i) wasm += "\0asm-function-" + std::to_string(i % 97);
    for (int i = 0; i < 500; ++i) script += "var Module = Module || {}; // line " + std::to_string(i) + "\n";
    data = std::string(5000, 'd');
    write(root / "index.html", "<!doctype html><title>Ornaly</title><canvas id=canvas></canvas>");
    write(root / "ornaly.wasm", wasm);
    write(root / "ornaly.js", script);
    // The content is a marker and no real gzip data. A test can therefore tell a sibling that was
    // sent as it is from a file the server compressed itself.
    write(root / "ornaly.js.gz", "precompressed-js");
    write(root / "ornaly.data", data);
    write(root / "ornaly.data.br", "precompressed-br");
    write(root / "ornaly.data.gz", "precompressed-gz");
    // A run of one letter would shrink very well, so an uncompressed answer proves that the file
    // type decided and not the gain.
    write(root / "icon.png", std::string(3000, 'p'));
    // The upper-case ending checks that the type is looked up regardless of case.
    write(root / "styles.CSS", "body{margin:0}");
    write(root / "sub/readme.txt", "inside");
    write(root / "sub/index.html", "sub index");
    write(root / ".hidden", "hidden");
    write(root / "old.txt", std::string(4000, 'o'));
    write(root / "old.txt.gz", "stale-precompressed");
    // Has to follow the write, which sets the time to now. The sibling is then an hour older than
    // old.txt and counts as out of date.
    setAge(root / "old.txt.gz", 3600);
    write(outside.path() / "secret.txt", "SECRET-OUTSIDE");
    // Two ways out of the folder, one link with an absolute target and one with a relative target.
    // The third link points to a file inside the folder and must keep working, so refusing all
    // links would be wrong.
    std::filesystem::create_symlink(outside.path() / "secret.txt", root / "leak");
    std::filesystem::create_symlink("../secret.txt", root / "sub-leak");
    std::filesystem::create_symlink("sub/readme.txt", root / "inner-link");
  }
};

// Extra headers must come as whole lines, each with its own line break, because the text added
// after them is the empty line that ends the headers.
HttpAnswer get(int port, const std::string& target, const std::string& extra = "") {
  return httpExchange(port, "GET " + target + " HTTP/1.1\r\nHost: ornaly.test\r\n" + extra + "\r\n");
}

TEST(WebRoot, FilesAreServedWithTheirTypesAndValidators) {
  Page page;
  TestServer server([&](config::Settings& s) { s.webRoot = page.root.string(); });
  // Some targets reach the same file by another road: the query string is dropped, a folder with a
  // slash gives its index.html, and %73 is decoded to "s" before the lookup. The link has no
  // ending in its name, so it gets the generic type although it leads to a .txt file.
  const struct {
    const char* target;
    const char* type;
    std::string body;
  } cases[] = {
      {"/", "text/html; charset=utf-8", "<!doctype html><title>Ornaly</title><canvas id=canvas></canvas>"},
      {"/index.html?seed=3&clock=100", "text/html; charset=utf-8",
       "<!doctype html><title>Ornaly</title><canvas id=canvas></canvas>"},
      {"/ornaly.wasm", "application/wasm", page.wasm},
      {"/ornaly.js", "text/javascript; charset=utf-8", page.script},
      {"/ornaly.data", "application/octet-stream", page.data},
      {"/icon.png", "image/png", std::string(3000, 'p')},
      {"/styles.CSS", "text/css; charset=utf-8", "body{margin:0}"},
      {"/sub/", "text/html; charset=utf-8", "sub index"},
      {"/sub/readme.txt", "text/plain; charset=utf-8", "inside"},
      {"/%73ub/readme.txt", "text/plain; charset=utf-8", "inside"},
      {"/inner-link", "application/octet-stream", "inside"},
  };
  for (const auto& c : cases) {
    HttpAnswer answer = get(server.port(), c.target);
    EXPECT_EQ(answer.status, 200) << c.target;
    EXPECT_EQ(header(answer, "Content-Type"), c.type) << c.target;
    EXPECT_EQ(answer.body, c.body) << c.target;
    EXPECT_EQ(header(answer, "Content-Encoding"), "") << c.target << ": not asked for";
    EXPECT_EQ(header(answer, "Cache-Control"), "no-cache") << c.target;
    std::string etag = header(answer, "ETag");
    ASSERT_FALSE(etag.empty()) << c.target;
    // Sending the validator back must give 304 with an empty body and the same ETag. A different
    // validator, tried below, must give the full file again.
    HttpAnswer again = get(server.port(), c.target, "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(again.status, 304) << c.target;
    EXPECT_TRUE(again.body.empty()) << c.target;
    EXPECT_EQ(header(again, "ETag"), etag) << c.target;
    EXPECT_EQ(get(server.port(), c.target, "If-None-Match: \"other\"\r\n").status, 200) << c.target;
  }
  // HEAD: the same headers and length, no body.
  HttpAnswer head = httpExchange(server.port(), "HEAD /ornaly.wasm HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(head.status, 200);
  // HEAD announces the size a GET would deliver, although no body follows.
  EXPECT_EQ(header(head, "Content-Length"), std::to_string(page.wasm.size()));
  EXPECT_EQ(header(head, "Content-Type"), "application/wasm");
  EXPECT_TRUE(head.body.empty());
}

TEST(WebRoot, CompressionFollowsAcceptEncoding) {
  Page page;
  TestServer server([&](config::Settings& s) { s.webRoot = page.root.string(); });
  const struct {
    const char* target;
    const char* accept;
    const char* encoding;  // the answer's Content-Encoding
    std::string body;      // as sent; gzip compressed here is checked by inflating it
  } cases[] = {
      {"/ornaly.wasm", "gzip, deflate", "gzip", page.wasm},
      {"/ornaly.wasm", "br", "", page.wasm},  // no .br beside it and brotli is not made here
      {"/ornaly.wasm", "gzip;q=0", "", page.wasm},
      {"/ornaly.wasm", "*", "gzip", page.wasm},
      {"/ornaly.js", "gzip", "gzip", "precompressed-js"},
      {"/ornaly.data", "gzip, br", "br", "precompressed-br"},
      {"/ornaly.data", "br;q=0, gzip", "gzip", "precompressed-gz"},
      {"/old.txt", "gzip", "gzip", std::string(4000, 'o')},   // its .gz is older: compressed afresh
      {"/icon.png", "gzip, br", "", std::string(3000, 'p')},  // already compressed formats stay as they are
      {"/sub/readme.txt", "gzip", "", "inside"},              // too small to gain
  };
  for (const auto& c : cases) {
    HttpAnswer answer = get(server.port(), c.target, std::string("Accept-Encoding: ") + c.accept + "\r\n");
    EXPECT_EQ(answer.status, 200) << c.target << " " << c.accept;
    EXPECT_EQ(header(answer, "Content-Encoding"), c.encoding) << c.target << " " << c.accept;
    // True when the server itself must have compressed the file: the answer is gzip and the
    // expected content is not one of the markers. Only then is the body inflated before comparing,
    // since the markers would fail as gzip.
    bool madeHere = std::string(c.encoding) == "gzip" && !c.body.starts_with("precompressed");
    EXPECT_EQ(madeHere ? inflateGzip(answer.body) : answer.body, c.body) << c.target << " " << c.accept;
    if (madeHere) {
      EXPECT_LT(answer.body.size(), c.body.size());
    }
    // The length must be that of the bytes sent, not of the file before compression.
    EXPECT_EQ(header(answer, "Content-Length"), std::to_string(answer.body.size()));
  }
  // Each representation has its own validator, and compressible ones vary.
  HttpAnswer plain = get(server.port(), "/ornaly.wasm");
  HttpAnswer packed = get(server.port(), "/ornaly.wasm", "Accept-Encoding: gzip\r\n");
  // With a shared ETag, a client holding the plain copy could be told 304 when it asks for the
  // gzip one. The plain answer also names Accept-Encoding in Vary, so that caches keep the two
  // apart.
  EXPECT_NE(header(plain, "ETag"), header(packed, "ETag"));
  EXPECT_EQ(header(plain, "Vary"), "Accept-Encoding");
  EXPECT_EQ(
      get(server.port(), "/ornaly.wasm", "Accept-Encoding: gzip\r\nIf-None-Match: " + header(packed, "ETag") + "\r\n")
          .status,
      304);
}

// Tries each target with GET and HEAD. The raw request is written by hand, so that nothing tidies
// up the dots before they reach the server.
TEST(WebRoot, NothingOutsideTheFolderOrHiddenIsServed) {
  Page page;
  TestServer server([&](config::Settings& s) { s.webRoot = page.root.string(); });
  // The groups are parent steps written plainly, percent-encoded in either case or with encoded
  // slashes; links that lead outside; hidden names; empty and "." segments; encoded zero bytes;
  // broken escapes; a folder without its slash; a missing file; a file with a slash after it; and
  // targets that do not start with a slash.
  for (const char* target : {"/../secret.txt",
                             "/%2e%2e/secret.txt",
                             "/%2E%2E/secret.txt",
                             "/sub/../../secret.txt",
                             "/sub/%2e%2e/%2e%2e/secret.txt",
                             "/sub%2f..%2f..%2fsecret.txt",
                             "/leak",
                             "/sub-leak",
                             "/.hidden",
                             "/%2ehidden",
                             "//secret.txt",
                             "/sub//readme.txt",
                             "/./index.html",
                             "/%00",
                             "/index.html%00.png",
                             "/bad%zz",
                             "/bad%4",
                             "/sub",
                             "/missing.js",
                             "/ornaly.wasm/",
                             "*",
                             "secret.txt"}) {
    for (const char* method : {"GET", "HEAD"}) {
      HttpAnswer answer = httpExchange(
          server.port(), std::string(method) + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
      // Either refusal will do: the target may be rejected as malformed or simply not found.
      EXPECT_TRUE(answer.status == 404 || answer.status == 400) << method << " " << target << " -> " << answer.status;
      EXPECT_EQ(answer.body.find("SECRET"), std::string::npos) << target;
      // This also rules out an error text that repeats the target, since "/.hidden" contains the
      // word itself.
      EXPECT_EQ(answer.body.find("hidden"), std::string::npos) << target;
    }
  }
}

TEST(WebRoot, ApiRoutesKeepTheirAnswers) {
  Page page;
  // Written before the server starts, so the folder holds a file whose name collides with a route.
  // The route must win, which the health answer below shows.
  write(page.root / "health", "a file named like a route");
  TestServer server([&](config::Settings& s) {
    s.webRoot = page.root.string();
    s.corsOrigins = {kPage};
  });
  Reply health = server.raw("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(health.text("status"), "success");
  // A GET on an API path stays a 405 and is not looked up as a file, which would give 404. A POST
  // to a file that exists is the reverse: no such route, so 404.
  EXPECT_EQ(server.raw("GET /Score.svc/Rest/devid HTTP/1.1\r\nHost: x\r\n\r\n").http, 405);
  EXPECT_FALSE(server.registerDevice().empty());
  EXPECT_EQ(httpExchange(server.port(), "POST /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n").status,
            404);
  // The page's own files carry the CORS answer too, and vary on both.
  HttpAnswer file = get(server.port(), "/ornaly.wasm",
                        "Origin: " + std::string(kPage) + "\r\nAccept-Encoding: gzip\r\n");
  EXPECT_EQ(header(file, "Access-Control-Allow-Origin"), kPage);
  // Two settings shape this answer, so both request headers must be named, in one Vary header and
  // in this order.
  EXPECT_EQ(header(file, "Vary"), "Accept-Encoding, Origin");
}

// Calls open directly, without a server. A missing path and a plain file both give a null result,
// and the error names the folder so an operator can see which setting to correct.
TEST(WebRoot, AFolderThatCannotBeServedIsRefusedAtStart) {
  TempDir dir;
  write(dir.path() / "file", "x");
  for (const std::string& folder : {dir.file("missing"), dir.file("file")}) {
    std::string error;
    EXPECT_EQ(http::WebRoot::open(folder, error), nullptr) << folder;
    EXPECT_NE(error.find(folder), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace ornaly::testing
