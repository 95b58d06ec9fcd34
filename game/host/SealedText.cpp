/*
 * Seals a text to an X25519 public key and opens texts sealed to the game's own key, with base64
 * as the outer form. Both directions meet in deriveKey, which turns a key agreement into the
 * cipher key: sealWith feeds it the ephemeral secret, decrypt the game secret. encrypt only picks
 * the random ephemeral secret and nonce and leaves the rest to sealWith. Nothing is kept between
 * calls except the outcome of libsodium's initialisation, which has to succeed before any other
 * work, and a failure comes back as an empty string.
 */
#include "game/host/SealedText.h"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace sealedtext {
namespace {

using Key = std::array<uint8_t, 32>;
using Nonce = std::array<uint8_t, 12>;
constexpr std::string_view kInfo = "ornaly-field";
// With the 16-byte tag, a 5-byte text becomes 44 + 5 + 16 = 65 bytes, or 88 base64 characters.
constexpr size_t kHeader = 32 + 12;
constexpr size_t kTag = crypto_aead_chacha20poly1305_IETF_ABYTES;

// sodium_init gives 1 when the library was already initialised, so only a negative result counts
// as failure. The static keeps the first answer, a failure included, for the rest of the process.
bool ready() {
  static const bool initialised = sodium_init() >= 0;
  return initialised;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// Standard base64, padded or not (the Java host's decoder takes both).
std::optional<std::vector<uint8_t>> fromBase64(std::string_view text) {
  // Large enough for either variant: 88 characters give 22 * 3 + 3 = 69 bytes, and they decode to
  // 66 at most.
  std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
  size_t length = 0;
  const char* end = nullptr;
  for (int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
    // Given an end pointer, libsodium reports success even if it stopped at a foreign character,
    // so comparing end with the end of the text is what rejects trailing characters.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end, variant) == 0 &&
        end == text.data() + text.size()) {
      out.resize(length);
      return out;
    }
  }
  return std::nullopt;
}

std::string toBase64(const std::vector<uint8_t>& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// One 32-byte half of a 64-byte key text.
std::optional<Key> half(const std::string& keyText, int which) {
  auto bytes = fromBase64(trimmed(keyText));
  if (!bytes || bytes->size() != 64) return std::nullopt;
  Key key;
  // which must be 0 or 1; with the size fixed at 64 above, the copy then stays inside the decoded
  // bytes.
  std::memcpy(key.data(), bytes->data() + which * 32, 32);
  return key;
}

// HKDF-SHA256 with an empty salt (32 zero bytes) and one output block.
Key hkdfSha256(const Key& ikm, const std::vector<uint8_t>& info) {
  const uint8_t salt[32] = {};
  uint8_t prk[32];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, salt, sizeof salt);
  crypto_auth_hmacsha256_update(&state, ikm.data(), ikm.size());
  crypto_auth_hmacsha256_final(&state, prk);
  // The block number is hashed after info. One HMAC block is 32 bytes and fills a Key, so no
  // second round follows.
  const uint8_t counter = 1;
  Key out;
  crypto_auth_hmacsha256_init(&state, prk, sizeof prk);
  crypto_auth_hmacsha256_update(&state, info.data(), info.size());
  crypto_auth_hmacsha256_update(&state, &counter, 1);
  crypto_auth_hmacsha256_final(&state, out.data());
  sodium_memzero(prk, sizeof prk);
  return out;
}

// The AEAD key both sides reach: X25519(esk, rpk) = X25519(rsk, epk).
std::optional<Key> deriveKey(const Key& secret, const Key& peerPublic, const Key& epk, const Key& recipientPublic) {
  Key shared;
  // libsodium refuses an all-zero result (a low-order point).
  if (crypto_scalarmult(shared.data(), secret.data(), peerPublic.data()) != 0) return std::nullopt;
  // Sealer and opener must build the same 76 bytes (12 + 32 + 32) in the same order; any
  // difference gives another key and the tag check fails.
  std::vector<uint8_t> info(kInfo.begin(), kInfo.end());
  info.insert(info.end(), epk.begin(), epk.end());
  info.insert(info.end(), recipientPublic.begin(), recipientPublic.end());
  Key key = hkdfSha256(shared, info);
  sodium_memzero(shared.data(), shared.size());
  return key;
}

}  // namespace

// The result depends on the arguments alone. Outside fixed vectors the caller must not repeat an
// ephemeral secret and nonce for the same recipient, because the same key stream would then cover
// two texts.
std::string sealWith(const std::string& plain, const Key& recipientPublic, const Key& ephemeralSecret,
                     const Nonce& nonce) {
  if (!ready()) return {};
  Key epk;
  crypto_scalarmult_base(epk.data(), ephemeralSecret.data());
  // The recipient key goes in twice: as the point to agree with and as part of the context that is
  // hashed into the key.
  auto key = deriveKey(ephemeralSecret, recipientPublic, epk, recipientPublic);
  if (!key) return {};
  std::vector<uint8_t> out(kHeader + plain.size() + kTag);
  std::memcpy(out.data(), epk.data(), 32);
  std::memcpy(out.data() + 32, nonce.data(), nonce.size());
  unsigned long long written = 0;
  // Writes the ciphertext and then the tag behind the header, which fills out to its last byte.
  crypto_aead_chacha20poly1305_ietf_encrypt(out.data() + kHeader, &written,
                                            reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), nullptr, 0,
                                            nullptr, nonce.data(), key->data());
  sodium_memzero(key->data(), key->size());
  return toBase64(out);
}

std::string encrypt(const std::string& text, const std::string& modulus, const std::string& /*delement*/) {
  if (!ready()) return {};
  // Only the server half of modulus is used; the game's own key plays no part in sealing.
  auto serverPublic = half(modulus, 0);
  if (!serverPublic) return {};
  Key ephemeral;
  Nonce nonce;
  randombytes_buf(ephemeral.data(), ephemeral.size());
  randombytes_buf(nonce.data(), nonce.size());
  std::string sealed = sealWith(text, *serverPublic, ephemeral, nonce);
  sodium_memzero(ephemeral.data(), ephemeral.size());
  return sealed;
}

std::string decrypt(const std::string& sealed, const std::string& /*modulus*/, const std::string& delement) {
  if (!ready()) return {};
  auto gameSecret = half(delement, 0);
  auto gamePublic = half(delement, 1);
  if (!gameSecret || !gamePublic) return {};
  Key derived;
  crypto_scalarmult_base(derived.data(), gameSecret->data());
  // The public half is hashed into the key, so it has to belong to the secret half; a delement
  // whose halves do not match is turned down before any decoding.
  if (sodium_memcmp(derived.data(), gamePublic->data(), 32) != 0) return {};
  // Unlike the key texts, the sealed text is not trimmed: a trailing newline makes the result
  // empty.
  auto bytes = fromBase64(sealed);
  // Exactly 60 bytes passes and is a sealed empty text, so an empty result does not by itself tell
  // failure from success.
  if (!bytes || bytes->size() < kHeader + kTag) return {};
  Key epk;
  Nonce nonce;
  std::memcpy(epk.data(), bytes->data(), 32);
  std::memcpy(nonce.data(), bytes->data() + 32, 12);
  // The mirror of the call in sealWith: epk is now the peer's point, while the context keeps its
  // order of epk, then recipient.
  auto key = deriveKey(*gameSecret, epk, epk, *gamePublic);
  sodium_memzero(gameSecret->data(), gameSecret->size());
  if (!key) return {};
  std::string plain(bytes->size() - kHeader - kTag, '\0');
  unsigned long long length = 0;
  const int opened = crypto_aead_chacha20poly1305_ietf_decrypt(
      reinterpret_cast<uint8_t*>(plain.data()), &length, nullptr, bytes->data() + kHeader, bytes->size() - kHeader,
      nullptr, 0, nonce.data(), key->data());
  sodium_memzero(key->data(), key->size());
  // The tag did not match, so nothing of the output buffer is handed out.
  if (opened != 0) return {};
  plain.resize(length);
  return plain;
}

}  // namespace sealedtext
