// The Java host's cipher against the account cipher's shared fixed cases
// (tests/web/field-cipher-vectors.json), which the C++ hosts and the game
// server check too: it opens every case sealed to the game.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <sstream>

#include "game/host/JavaInvoke.h"
#include "tests/host/HostTestSupport.h"

TEST(CipherVectors, TheJavaHostOpensTheSharedCasesSealedToTheGame) {
  REQUIRE_VM(ORNALY_HOST_JAR);
  std::ifstream in(ORNALY_SOURCE_DIR "/tests/web/field-cipher-vectors.json");
  std::stringstream text;
  text << in.rdbuf();
  rapidjson::Document json;
  json.Parse(text.str().c_str());
  ASSERT_TRUE(json.IsObject() && json.HasMember("cases") && json["cases"].IsArray());
  const std::string modulus = json["modulus"].GetString(), delement = json["delement"].GetString();
  int opened = 0;
  for (const auto& c : json["cases"].GetArray()) {
    if (std::string(c["to"].GetString()) != "game") continue;
    EXPECT_EQ(javaInvoke::Decrypt(c["sealed"].GetString(), modulus, delement), c["plain"].GetString());
    ++opened;
  }
  EXPECT_EQ(opened, 4);
}
