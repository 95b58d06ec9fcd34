/*
 * Opens and makes enciphered fields, and generates the keys for both sides. Each direction
 * computes an X25519 shared secret, derives a one-field key from it and both public keys, and
 * passes that to the AEAD. Opening uses the server's secret key with the ephemeral key found in
 * the field; sealing draws a new ephemeral pair and needs only the recipient's public key. Keys
 * and fields are base64 text outside and raw bytes inside.
 */
#include "server/auth/FieldCipher.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace ornaly::auth {
namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = crypto_aead_chacha20poly1305_IETF_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_chacha20poly1305_IETF_ABYTES;
constexpr char kInfo[] = "ornaly-field";

void hmac(const unsigned char* key, std::size_t keySize, const unsigned char* data, std::size_t size,
          unsigned char out[32]) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key, keySize);
  crypto_auth_hmacsha256_update(&state, data, size);
  crypto_auth_hmacsha256_final(&state, out);
}

// HKDF-SHA256 with an empty salt and one output block (32 bytes).
void deriveKey(const unsigned char shared[32], const unsigned char ephemeral[32], const unsigned char recipient[32],
               unsigned char key[32]) {
  unsigned char zeroSalt[32] = {};
  unsigned char prk[32];
  hmac(zeroSalt, sizeof zeroSalt, shared, 32, prk);
  // The - 1 leaves out the literal's closing NUL, giving 12 bytes. With two public keys and the
  // counter, info is 12 + 32 + 32 + 1 = 77 bytes. Both sides must build it in this same order, or
  // their keys differ and the tag fails.
  std::vector<unsigned char> info(kInfo, kInfo + sizeof kInfo - 1);
  info.insert(info.end(), ephemeral, ephemeral + 32);
  info.insert(info.end(), recipient, recipient + 32);
  // HKDF numbers its output blocks from 1; one block of 32 bytes is the whole key, so no loop
  // follows.
  info.push_back(0x01);
  hmac(prk, sizeof prk, info.data(), info.size(), key);
  sodium_memzero(prk, sizeof prk);
}

// Accepts exactly 32 decoded bytes and leaves out untouched otherwise, so an empty text is refused
// too.
bool decodeKey(std::string_view base64, unsigned char out[32]) {
  auto bytes = fromBase64(base64);
  if (!bytes || bytes->size() != kKeyBytes) return false;
  std::memcpy(out, bytes->data(), kKeyBytes);
  sodium_memzero(bytes->data(), bytes->size());
  return true;
}

}  // namespace

std::string toBase64(const unsigned char* bytes, std::size_t size) {
  // The length macro counts the closing NUL that libsodium writes, 45 for 32 bytes; pop_back()
  // then leaves the 44 characters.
  std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();
  return text;
}

std::optional<std::string> fromBase64(std::string_view text) {
  // Room enough for any input length: 44 characters give 11 * 3 + 3 = 36 bytes for a 32-byte key.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t size = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character and still reports
  // success. Comparing end with the end of the text is what refuses trailing junk.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), nullptr,
                        &size, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(size);
  return bytes;
}

KeyPair generateKeyPair() {
  unsigned char secret[32], pub[32];
  crypto_box_keypair(pub, secret);
  KeyPair pair{toBase64(secret, sizeof secret), toBase64(pub, sizeof pub)};
  sodium_memzero(secret, sizeof secret);
  return pair;
}

GameKeyTexts gameKeyTexts(const KeyPair& server, const KeyPair& game) {
  auto serverPublic = fromBase64(server.publicBase64).value_or("");
  auto gamePublic = fromBase64(game.publicBase64).value_or("");
  auto gameSecret = fromBase64(game.secretBase64).value_or("");
  auto text = [](const std::string& a, const std::string& b) {
    std::string joined = a + b;
    return toBase64(reinterpret_cast<const unsigned char*>(joined.data()), joined.size());
  };
  GameKeyTexts texts{text(serverPublic, gamePublic), text(gameSecret, gamePublic)};
  sodium_memzero(gameSecret.data(), gameSecret.size());
  return texts;
}

// The public key is computed from the secret, so the two cannot disagree; open() needs it to
// derive the field's key.
FieldCipher::FieldCipher(std::string_view secretBase64, std::string_view peerPublicBase64) {
  ready_ = decodeKey(secretBase64, secret_) && crypto_scalarmult_base(public_, secret_) == 0;
  canSeal_ = ready_ && decodeKey(peerPublicBase64, peer_);
}

std::optional<std::string> FieldCipher::open(std::string_view field) const {
  // The limit comes before decoding, so an oversized field costs no work.
  if (!ready_ || field.size() > 8192) return std::nullopt;
  auto raw = fromBase64(field);
  // At least 32 + 12 + 16 = 60 bytes, the size of an enciphered empty text. This also keeps the
  // subtraction of the tag size below from wrapping around.
  if (!raw || raw->size() < kKeyBytes + kNonceBytes + kTagBytes) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw->data());
  const unsigned char* ephemeral = bytes;
  const unsigned char* nonce = bytes + kKeyBytes;
  const unsigned char* sealed = nonce + kNonceBytes;
  std::size_t sealedSize = raw->size() - kKeyBytes - kNonceBytes;
  unsigned char shared[32], key[32];
  // crypto_scalarmult fails on a low-order point (an all-zero shared secret).
  if (crypto_scalarmult(shared, secret_, ephemeral) != 0) return std::nullopt;
  deriveKey(shared, ephemeral, public_, key);
  sodium_memzero(shared, sizeof shared);
  std::string plain(sealedSize - kTagBytes, '\0');
  unsigned long long plainSize = 0;
  int rc = crypto_aead_chacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &plainSize,
                                                     nullptr, sealed, sealedSize, nullptr, 0, nonce, key);
  sodium_memzero(key, sizeof key);
  if (rc != 0) return std::nullopt;
  plain.resize(plainSize);
  return plain;
}

// recipientPublic must point to 32 bytes. The new ephemeral pair makes two fields of the same text
// differ; nullopt means the recipient's key gave no usable shared secret.
std::optional<std::string> FieldCipher::sealTo(std::string_view text, const unsigned char* recipientPublic) {
  unsigned char ephemeralSecret[32], ephemeral[32], shared[32], key[32];
  crypto_box_keypair(ephemeral, ephemeralSecret);
  int rc = crypto_scalarmult(shared, ephemeralSecret, recipientPublic);
  sodium_memzero(ephemeralSecret, sizeof ephemeralSecret);
  if (rc != 0) return std::nullopt;
  deriveKey(shared, ephemeral, recipientPublic, key);
  sodium_memzero(shared, sizeof shared);
  // An 11-byte text takes 32 + 12 + 11 + 16 = 71 bytes, or 96 base64 characters. The nonce is
  // written in place first, since the encryption reads it from there.
  std::vector<unsigned char> out(kKeyBytes + kNonceBytes + text.size() + kTagBytes);
  std::memcpy(out.data(), ephemeral, kKeyBytes);
  randombytes_buf(out.data() + kKeyBytes, kNonceBytes);
  unsigned long long sealedSize = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt(out.data() + kKeyBytes + kNonceBytes, &sealedSize,
                                            reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                                            0, nullptr, out.data() + kKeyBytes, key);
  sodium_memzero(key, sizeof key);
  return toBase64(out.data(), out.size());
}

// An empty result cannot be mistaken for a field: even an empty text seals to 80 characters.
std::string FieldCipher::seal(std::string_view text) const {
  if (!canSeal_) return "";
  return sealTo(text, peer_).value_or("");
}

}  // namespace ornaly::auth
