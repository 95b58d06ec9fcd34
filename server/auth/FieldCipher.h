#pragma once
// The enciphered request fields (user name, password, e-mail): public-key
// authenticated encryption with X25519, HKDF-SHA256 and ChaCha20-Poly1305.
//
// A field is base64 of: the sender's ephemeral X25519 public key (32 bytes),
// a nonce (12 bytes), then the ChaCha20-Poly1305 ciphertext with its tag.
// The key is HKDF-SHA256(ikm = X25519(ephemeral, recipient), salt = empty,
// info = "ornaly-field" ‖ ephemeral public ‖ recipient public), 32 bytes.
#include <optional>
#include <string>
#include <string_view>

namespace ornaly::auth {

struct KeyPair {
  std::string secretBase64;
  std::string publicBase64;
};

// A fresh pair for the operator (`ornaly-server keygen`).
KeyPair generateKeyPair();

class FieldCipher {
 public:
  // secretBase64: the server's X25519 secret key; peerPublicBase64: the
  // game's public key that answers are enciphered to (may be empty: then the
  // server cannot encipher answers). Check ready() afterwards.
  FieldCipher(std::string_view secretBase64, std::string_view peerPublicBase64);

  bool ready() const { return ready_; }
  bool canSeal() const { return canSeal_; }

  // The plain text of a field, or nullopt when it is not a well-formed field
  // enciphered to this server (tampered, truncated, low-order key).
  std::optional<std::string> open(std::string_view field) const;
  // Enciphers text to the game's public key; empty when canSeal() is false.
  std::string seal(std::string_view text) const;
  // Enciphers text to any public key (tests play the game's side with it).
  static std::optional<std::string> sealTo(std::string_view text, const unsigned char* recipientPublic);

 private:
  unsigned char secret_[32] = {};
  unsigned char public_[32] = {};
  unsigned char peer_[32] = {};
  bool ready_ = false;
  bool canSeal_ = false;
};

// Base64 (standard alphabet, padded) helpers shared with the cipher's callers.
std::string toBase64(const unsigned char* bytes, std::size_t size);
std::optional<std::string> fromBase64(std::string_view text);

}  // namespace ornaly::auth
