// The C++ hosts' account cipher (game/host/SealedText) against the shared
// fixed cases in field-cipher-vectors.json, which the Java host's test and
// this file's server cases check too, and against the game server's own
// cipher both ways.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sodium.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/host/SealedText.h"
#include "server/auth/FieldCipher.h"

namespace {

// One fixed case. All fields but to and plain are base64 text; to is "server" or "game" and picks
// whose public key the text is sealed to.
struct Case {
  std::string to, plain, ephemeralSecret, nonce, sealed;
};

struct Vectors {
  std::string serverSecret, gamePublic, modulus, delement, serverPublic;
  std::vector<Case> cases;
};

// Gives "" for an absent or non-string member. The value must be a JSON object, because HasMember
// asserts on anything else.
std::string member(const rapidjson::Value& value, const char* name) {
  return value.HasMember(name) && value[name].IsString() ? value[name].GetString() : "";
}

// An unreadable or malformed file yields a Vectors without cases, which SetUp turns into a
// failure, so nothing is thrown or reported here.
Vectors loadVectors() {
  std::ifstream in(ORNALY_CIPHER_VECTORS);
  std::stringstream text;
  text << in.rdbuf();
  rapidjson::Document json;
  json.Parse(text.str().c_str());
  Vectors v;
  if (!json.IsObject() || !json.HasMember("cases") || !json["cases"].IsArray()) return v;
  v.serverSecret = member(json, "serverSecret");
  v.serverPublic = member(json, "serverPublic");
  v.gamePublic = member(json, "gamePublic");
  v.modulus = member(json, "modulus");
  v.delement = member(json, "delement");
  for (const auto& c : json["cases"].GetArray())
    v.cases.push_back(
        {member(c, "to"), member(c, "plain"), member(c, "ephemeralSecret"), member(c, "nonce"), member(c, "sealed")});
  return v;
}

// Decodes base64 into exactly N bytes. Invalid text or another length leaves the whole array zero,
// never partly filled.
template <size_t N>
std::array<uint8_t, N> bytes(const std::string& base64) {
  std::array<uint8_t, N> out{};
  auto decoded = ornaly::auth::fromBase64(base64);
  if (decoded && decoded->size() == N) std::copy(decoded->begin(), decoded->end(), out.begin());
  return out;
}

class SealedText : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the loops over the cases can't pass
  // by having nothing to check.
  void SetUp() override { ASSERT_EQ(vectors.cases.size(), 8u) << "cannot read " << ORNALY_CIPHER_VECTORS; }
  Vectors vectors = loadVectors();
  // Must stay declared after vectors: members are initialised in declaration order and this one
  // reads the loaded keys.
  ornaly::auth::FieldCipher server{vectors.serverSecret, vectors.gamePublic};
};

TEST_F(SealedText, SealsEachSharedCaseToTheByte) {
  for (const Case& c : vectors.cases) {
    auto recipient = bytes<32>(c.to == "server" ? vectors.serverPublic : vectors.gamePublic);
    // Sealing normally takes a fresh key and nonce; passing in the recorded ones makes the output
    // repeatable, so it can be compared as text.
    EXPECT_EQ(sealedtext::sealWith(c.plain, recipient, bytes<32>(c.ephemeralSecret), bytes<12>(c.nonce)), c.sealed)
        << c.to << " \"" << c.plain << "\"";
  }
}

TEST_F(SealedText, OpensTheCasesSealedToTheGameAndTheServerOpensItsOwn) {
  ASSERT_TRUE(server.ready());
  for (const Case& c : vectors.cases) {
    if (c.to == "game") {
      EXPECT_EQ(sealedtext::decrypt(c.sealed, vectors.modulus, vectors.delement), c.plain);
    } else {
      // A refusal becomes "<refused>" so that it can't be mistaken for a case whose plain text is
      // empty.
      EXPECT_EQ(server.open(c.sealed).value_or("<refused>"), c.plain);
    }
  }
}

TEST_F(SealedText, TalksToTheServersCipherBothWays) {
  // Covers the empty text, a short one, a long one of 3000 bytes and one with multi-byte UTF-8
  // characters.
  for (const std::string& text : std::vector<std::string>{"", "player1", std::string(3000, 'x'), "päss ✓"}) {
    const std::string toServer = sealedtext::encrypt(text, vectors.modulus, vectors.delement);
    EXPECT_EQ(server.open(toServer).value_or("<refused>"), text);
    EXPECT_NE(toServer, sealedtext::encrypt(text, vectors.modulus, vectors.delement)) << "fresh key and nonce";
    EXPECT_EQ(sealedtext::decrypt(server.seal(text), vectors.modulus, vectors.delement), text);
  }
}

TEST_F(SealedText, RefusesWhatItCannotOpen) {
  // Every key in the table below is a game key, so this relies on the last case in the file
  // staying one that is sealed to the game.
  const std::string good = vectors.cases.back().sealed;  // sealed to the game
  // Flips the lowest bit of one decoded byte and encodes the result again, so the text stays valid
  // base64 of the same length and only the cipher can object. The sealed bytes are a 32-byte key,
  // a 12-byte nonce (32 to 43), then the rest with the tag at the end: index 3 hits the key, 35
  // the nonce and size - 1 the tag.
  auto flipped = [&](size_t at) {
    auto raw = ornaly::auth::fromBase64(good).value();
    raw[at] ^= 1;
    return ornaly::auth::toBase64(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
  };
  std::string zeroKey = ornaly::auth::fromBase64(good).value();
  std::fill(zeroKey.begin(), zeroKey.begin() + 32, '\0');  // a low-order ephemeral key
  const std::string otherGame =
      ornaly::auth::gameKeyTexts(ornaly::auth::generateKeyPair(), ornaly::auth::generateKeyPair()).delement;
  std::string mismatched = ornaly::auth::fromBase64(vectors.delement).value();
  mismatched[40] ^= 1;  // the public half no longer belongs to the secret half
  // Each row changes one thing, the sealed text or the key text, and leaves the other valid, so a
  // failure points at a single check. The truncated text keeps 40 base64 characters, which is 30
  // bytes and less than the key alone; the short key text keeps 44, which is 33 bytes and ends
  // just inside the public half.
  const struct {
    const char* what;
    std::string sealed, delement;
  } cases[] = {
      {"a flipped key byte", flipped(3), vectors.delement},
      {"a flipped nonce byte", flipped(35), vectors.delement},
      {"a flipped tag byte", flipped(ornaly::auth::fromBase64(good)->size() - 1), vectors.delement},
      {"a truncated text", good.substr(0, 40), vectors.delement},
      {"not base64", "!!" + good.substr(2), vectors.delement},
      {"a low-order key",
       ornaly::auth::toBase64(reinterpret_cast<const unsigned char*>(zeroKey.data()), zeroKey.size()),
       vectors.delement},
      {"another game's keys", good, otherGame},
      {"key halves that do not match", good,
       ornaly::auth::toBase64(reinterpret_cast<const unsigned char*>(mismatched.data()), mismatched.size())},
      {"a short key text", good, vectors.delement.substr(0, 44)},
      {"no key text", good, ""},
  };
  // decrypt signals refusal with an empty string, as does encrypt below when its key text is
  // unusable.
  for (const auto& c : cases) EXPECT_EQ(sealedtext::decrypt(c.sealed, vectors.modulus, c.delement), "") << c.what;
  EXPECT_EQ(sealedtext::encrypt("x", "not a key", vectors.delement), "");
}

}  // namespace
