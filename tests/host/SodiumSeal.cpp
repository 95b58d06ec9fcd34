/*
 * Seals texts for a recipient's public key and opens them again with X25519, HKDF-SHA256 and
 * ChaCha20-Poly1305. A sealed text is the base64 of a version byte, the sender's one-time public
 * key, a nonce, and the ciphertext with its tag. Sealing combines the one-time secret with the
 * recipient's public key, opening combines the recipient's secret with the one-time public key,
 * and deriveKey turns either pairing into the same cipher key. The key texts are plain base64 of
 * two joined 32-byte keys, whose order matters.
 */
#include "tests/host/SodiumSeal.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "game/online/base64.h"

namespace {

constexpr unsigned char kVersion = 1;
// 1 + 32 + 12 = 45 bytes: version at 0, one-time public key at 1, nonce at 33, ciphertext from 45.
// The literal offsets 1 and 33 below rely on this layout.
constexpr size_t kHeader = 1 + 32 + crypto_aead_chacha20poly1305_IETF_NPUBBYTES;
// Part of the key derivation: both sides must use the same bytes, without the closing NUL, which
// hkdf leaves out with sizeof - 1.
constexpr char kInfo[] = "ornaly sealed text v1";

std::string encode(const std::vector<unsigned char>& bytes) {
  return base64::base64_encode(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// HKDF-SHA256 with a 32-byte output: one expand block.
Key32 hkdf(const unsigned char* salt, size_t saltLength, const Key32& ikm) {
  // Extract step: the salt is the HMAC key and the shared secret is the message, giving prk.
  Key32 prk, okm;
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, salt, saltLength);
  crypto_auth_hmacsha256_update(&state, ikm.data(), ikm.size());
  crypto_auth_hmacsha256_final(&state, prk.data());
  // Expand step: HMAC under prk over the info text and the counter byte 1. One SHA-256 block is
  // exactly the 32 bytes needed, so no further round follows.
  crypto_auth_hmacsha256_init(&state, prk.data(), prk.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(kInfo), sizeof kInfo - 1);
  const unsigned char one = 1;
  crypto_auth_hmacsha256_update(&state, &one, 1);
  crypto_auth_hmacsha256_final(&state, okm.data());
  return okm;
}

// X25519 then HKDF over salt = epk || recipient pk; false for a low-order point.
bool deriveKey(const Key32& secret, const Key32& peer, const unsigned char* epk, const Key32& recipientPublic,
               Key32* key) {
  Key32 shared;
  if (crypto_scalarmult(shared.data(), secret.data(), peer.data()) != 0) return false;
  // With both public keys in the salt, the cipher key depends on this one-time key and this
  // recipient. Swapping the halves would give a key the other side cannot reproduce.
  unsigned char salt[64];
  std::memcpy(salt, epk, 32);
  std::memcpy(salt + 32, recipientPublic.data(), 32);
  *key = hkdf(salt, sizeof salt, shared);
  return true;
}

}  // namespace

KeyPair newKeyPair() {
  // sodium_init returns 1 when it has run before, so repeated calls are fine; a negative result
  // alone means failure.
  if (sodium_init() < 0) std::abort();
  KeyPair pair;
  crypto_box_keypair(pair.publicKey.data(), pair.secretKey.data());
  return pair;
}

// 64 bytes make 22 base64 groups, the last one padded, hence the 88 characters.
std::string modulusText(const Key32& serverPublic, const Key32& gamePublic) {
  std::vector<unsigned char> bytes(serverPublic.begin(), serverPublic.end());
  bytes.insert(bytes.end(), gamePublic.begin(), gamePublic.end());
  return encode(bytes);
}

std::string delementText(const KeyPair& game) {
  std::vector<unsigned char> bytes(game.secretKey.begin(), game.secretKey.end());
  bytes.insert(bytes.end(), game.publicKey.begin(), game.publicKey.end());
  return encode(bytes);
}

// Gives the empty string when no key can be derived. A fresh key pair and nonce per call make two
// seals of one text differ.
std::string sodiumSeal(const std::string& plain, const Key32& recipientPublic) {
  KeyPair ephemeral = newKeyPair();
  std::vector<unsigned char> out(kHeader + plain.size() + crypto_aead_chacha20poly1305_IETF_ABYTES);
  out[0] = kVersion;
  std::memcpy(&out[1], ephemeral.publicKey.data(), 32);
  randombytes_buf(&out[33], crypto_aead_chacha20poly1305_IETF_NPUBBYTES);
  Key32 key;
  if (!deriveKey(ephemeral.secretKey, recipientPublic, ephemeral.publicKey.data(), recipientPublic, &key)) return {};
  unsigned long long written = 0;
  // The 45 header bytes go in as associated data: they stay readable, but a change to the version,
  // the one-time key or the nonce makes opening fail.
  crypto_aead_chacha20poly1305_ietf_encrypt(&out[kHeader], &written, reinterpret_cast<const unsigned char*>(plain.data()),
                                            plain.size(), out.data(), kHeader, nullptr, &out[33], key.data());
  out.resize(kHeader + written);
  return encode(out);
}

std::optional<std::string> sodiumOpen(const std::string& sealed, const KeyPair& recipient) {
  std::string raw = base64::base64_decode(sealed);
  std::vector<unsigned char> bytes(raw.begin(), raw.end());
  // The shortest valid text is 45 + 16 = 61 bytes, the seal of an empty string. The size test must
  // come first, since it guards bytes[0] and the fixed offsets below.
  if (bytes.size() < kHeader + crypto_aead_chacha20poly1305_IETF_ABYTES || bytes[0] != kVersion) return std::nullopt;
  Key32 epk;
  std::memcpy(epk.data(), &bytes[1], 32);
  Key32 key;
  if (!deriveKey(recipient.secretKey, epk, epk.data(), recipient.publicKey, &key)) return std::nullopt;
  std::vector<unsigned char> plain(bytes.size() - kHeader);
  unsigned long long length = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &length, nullptr, &bytes[kHeader],
                                                bytes.size() - kHeader, bytes.data(), kHeader, &bytes[33],
                                                key.data()) != 0)
    return std::nullopt;
  // The buffer is 16 bytes longer than the text because it was sized with the tag, so length
  // decides where the text ends. An empty text is returned as "" and not as nullopt.
  return std::string(plain.begin(), plain.begin() + static_cast<long>(length));
}
