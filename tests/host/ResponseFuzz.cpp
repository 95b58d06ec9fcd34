/*
 * Makes well-formed and damaged server answers and checks that the code which reads them keeps its
 * promises. An input passes through body extraction, base64, text conversion, the notification
 * envelope, the online screens and delivery by callback name. The check returns an empty text if
 * all rules held, else a message for the first one broken. A separate helper runs work on a thread
 * with the game thread's stack size, so deeply nested input meets the same limit.
 */
#include "tests/host/ResponseFuzz.h"

#include "tests/host/DispatcherFuzz.h"

#include <pthread.h>
#include <rapidjson/document.h>

#include <stdexcept>
#include <vector>

#include "engine/platform/NotificationCenter.h"
#include "game/host/HostCallbacks.h"
#include "game/host/JavaInvoke.h"
#include "game/host/jni/JniText.h"
#include "game/online/base64.h"

namespace {

// Malformed bytes are replaced during the conversion, so just valid text comes back unchanged.
bool isValidUtf8(const std::string& text) { return hostbridge::utf16ToUtf8(hostbridge::utf8ToUtf16(text)) == text; }

}  // namespace

void onGameThreadStack(const std::function<void()>& body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kGameThreadStack);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  // The body is passed by address, not copied, which holds because the join below waits for the
  // thread. An exception that leaves the body would end the process, as nothing catches it on that
  // thread.
  const int failed = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attributes);
  if (failed) throw std::runtime_error("cannot start a thread with the game thread's stack");
  pthread_join(thread, nullptr);
}

// With "[", "]" and depth 2 this gives "[[1]]", or "[[1" when not closed.
std::string nestedText(const std::string& open, const std::string& close, size_t depth, bool closed) {
  std::string text;
  text.reserve(depth * (open.size() + close.size()) + 1);
  for (size_t i = 0; i < depth; ++i) text += open;
  text += "1";
  if (closed)
    for (size_t i = 0; i < depth; ++i) text += close;
  return text;
}

std::string checkResponseInput(const std::string& input) {
  std::string body = javaInvoke::parseHTTPData(input);
  if (body.size() > input.size()) return "parseHTTPData returned more than it was given";
  // The body must be one unbroken piece of the input, so nothing may be rewritten or joined.
  if (!body.empty() && input.find(body) == std::string::npos) return "parseHTTPData invented text";

  std::string bytes = base64::base64_decode(input);
  if (bytes.size() > input.size()) return "base64_decode grew the text";
  std::string again = base64::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            static_cast<uint32_t>(bytes.size()));
  // Bytes are compared rather than texts, because the input may hold characters or padding that
  // encoding would not write again.
  if (base64::base64_decode(again) != bytes) return "base64 round trip lost bytes";

  // Whatever the conversion makes of malformed text, its output is valid and stable.
  std::string converted = hostbridge::utf16ToUtf8(hostbridge::utf8ToUtf16(input));
  if (!isValidUtf8(converted)) return "UTF-8 to UTF-16 and back produced invalid UTF-8";

  // The envelope carries any body exactly.
  std::string seen;
  int posts = 0;
  int observer = 0;
  engine::NotificationCenter::instance().addObserver(
      &observer,
      [&](engine::Ref* object) {
        ++posts;
        seen = static_cast<engine::TextRef*>(object)->text();
      },
      "httpresponse");
  hostcallbacks::httpResponse("fuzz", converted);
  // Removed before the checks, since each of them can return while the observer still refers to
  // locals.
  engine::NotificationCenter::instance().removeAllObservers(&observer);
  if (posts != 1) return "a body was not posted exactly once";
  rapidjson::Document envelope;
  envelope.Parse(seen.c_str(), seen.size());
  if (!envelope.IsObject() || !envelope.HasMember("data") || !envelope["data"].IsString())
    return "the envelope does not parse";
  // Compared by length, so a zero byte inside the body does not cut the comparison short.
  if (std::string(envelope["data"].GetString(), envelope["data"].GetStringLength()) != converted)
    return "the envelope changed the body";

  // Every screen that reads answers takes the body under each of its command words.
  dispatchToOnlineScreens(converted);

  std::vector<std::string> words;
  // Splits at single spaces and keeps empty words: "a  b" gives "a", "" and "b". The <= lets an
  // empty input yield one empty word.
  for (size_t start = 0; start <= input.size();) {
    size_t space = input.find(' ', start);
    if (space == std::string::npos) space = input.size();
    words.push_back(input.substr(start, space - start));
    start = space + 1;
  }
  std::string error;
  if (!words.empty() && words[0] != "ApiLoginResult" && words[0] != "ApiStartChallenge") {
    std::string name = words[0];
    words.erase(words.begin());
    // Neither the result nor the error text is checked; an unknown name or unfit words pass as
    // long as the call returns.
    hostcallbacks::deliverByName(name, words, &error);
  }
  return "";
}

// About a quarter of the inputs are 0 to 63 random bytes. The others are a seed with 0 to 5 edits,
// so some seeds go out untouched.
std::string ResponseInputs::next() {
  // Built once, as the nested seeds are large: 12000 closed brackets make 24001 characters.
  static const std::vector<std::string> seeds = {
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 20\r\n\r\n{\"status\":\"success\"}",
      "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc",
      "x\r\nContent-Length: 99999999999999999999\r\n",
      "Zm9vYmFy==Zg",
      "{\"data\":\"{\\\"a\\\":1}\",\"command\":\"devkey\"}",
      "ApiHTTPResponse devkey {\"status\":\"success\"}",
      "ApiRankUpdate \xf0\x9f\x98\x80",
      "ApiNetworkConnect maybe",
      "\xed\xa0\x80\xc0\x80\xf4\x90\x80\x80\xe2\x82",
      // Answers as the online screens read them.
      R"({"status":"success","devid":"k1","rank":"3","list":[{"name":"a","pid":"p","city":"c","cont":"n","scr":"1.5"},7]})",
      R"({"status":"success","valid":"yes","pid":"p2","name":"n","city":"c","cont":"x","email":"e","pass":"","error":"e"})",
      R"({"status":"success","list":{"name":1},"rank":[],"valid":null,"pid":""})",
      // Nested deeper than a recursive parse survives on the game thread.
      nestedText("[", "]", 12000, false),
      nestedText("[", "]", 12000),
      "{\"status\":\"success\",\"list\":" + nestedText("{\"a\":", "}", 8000),
      "{\"data\":\"" + nestedText("[", "]", 12000) + "\",\"command\":\"myrank\"}",
  };
  std::uniform_int_distribution<int> byte(0, 255);
  std::string text;
  if (random_() % 4 == 0) {
    size_t length = random_() % 64;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(byte(random_));
    return text;
  }
  text = seeds[random_() % seeds.size()];
  for (int edits = static_cast<int>(random_() % 6); edits > 0; --edits) {
    // The position may equal the size, which suits an insertion at the end; erasing and
    // overwriting check for it first.
    size_t at = text.empty() ? 0 : random_() % (text.size() + 1);
    switch (random_() % 4) {
      case 0: text.insert(at, 1, static_cast<char>(byte(random_))); break;
      case 1:
        if (at < text.size()) text.erase(at, 1 + random_() % 8);
        break;
      case 2:
        if (at < text.size()) text[at] = static_cast<char>(byte(random_));
        break;
      default: text.insert(at, seeds[random_() % seeds.size()].substr(0, random_() % 24)); break;
    }
  }
  return text;
}
