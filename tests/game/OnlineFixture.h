#pragma once
// Online screens driven through the Director with the host replaced by a
// recorder: requests are kept instead of sent, the cipher wraps its input so a
// test can read what was enciphered, and answers are posted as the host's
// response callback would post them.
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "game/host/RecordingHost.h"
#include "tests/game/support/ScreenFixture.h"

namespace gametest {

struct SentRequest {
  std::string command;
  std::string path;
  std::string body;
};

class OnlineFixture : public ScreenFixture {
 protected:
  OnlineFixture();
  ~OnlineFixture() override;

  // Posts "httpresponse" with the envelope of (command, data) as the host does.
  static void answer(const std::string& command, const std::string& data);
  // The requests sent (with this command word), in order.
  std::vector<SentRequest> sent() const;
  std::vector<SentRequest> sent(const std::string& command) const;
  // The body of the last request with this command, parsed (null if none).
  rapidjson::Document lastBody(const std::string& command) const;
  // Texts posted under a name, in order.
  void record(const std::string& name);
  std::vector<std::string> posted;

  // The host the screens talk to during the test.
  RecordingHost& recorder() const { return *recorder_; }
  // When false the cipher gives back the empty text, as a host that failed.
  bool cipherWorks = true;

 private:
  RecordingHost* recorder_ = nullptr;
};

}  // namespace gametest
