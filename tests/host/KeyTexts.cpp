/*
 * Makes key pairs with libsodium and writes keys as base64 text, either one alone or two joined.
 */
#include "tests/host/KeyTexts.h"

#include <sodium.h>

#include <cstdlib>
#include <vector>

#include "game/online/base64.h"

namespace {

// The order matters. Two keys are 64 bytes, which base64 turns into 22 groups of 4, or 88
// characters.
std::string joined(const Key32& first, const Key32& second) {
  std::vector<unsigned char> bytes(first.begin(), first.end());
  bytes.insert(bytes.end(), second.begin(), second.end());
  return base64::base64_encode(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace

KeyPair newKeyPair() {
  // Returns 1 when already initialized, so only a negative result is a failure.
  if (sodium_init() < 0) std::abort();
  KeyPair pair;
  crypto_box_keypair(pair.publicKey.data(), pair.secretKey.data());
  return pair;
}

std::string keyText(const Key32& key) { return base64::base64_encode(key.data(), static_cast<uint32_t>(key.size())); }

std::string modulusText(const Key32& serverPublic, const Key32& gamePublic) { return joined(serverPublic, gamePublic); }

std::string delementText(const KeyPair& game) { return joined(game.secretKey, game.publicKey); }
