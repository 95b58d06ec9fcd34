#pragma once
// The enciphered request fields (user name, password, e-mail): public-key
// authenticated encryption with X25519, HKDF-SHA256 and ChaCha20-Poly1305.
//
// A field is standard base64 of: the sender's ephemeral X25519 public key
// (32 bytes), a nonce (12 bytes), then the ChaCha20-Poly1305 (IETF) ciphertext
// with its 16-byte tag, no associated data. The key is HKDF-SHA256(ikm =
// X25519(ephemeral, recipient), salt = empty, info = "ornaly-field" ‖
// ephemeral public ‖ recipient public), 32 bytes.
//
// The game holds two key texts of 64 bytes each: "modulus" = server public ‖
// game public, "delement" = game secret ‖ game public. The server holds its
// own secret key and the game's public key.
#include <optional>
#include <string>
#include <string_view>

namespace ornaly::auth {

// Base64 (standard alphabet, padded) helpers shared with the cipher's callers.
std::string toBase64(const unsigned char* bytes, std::size_t size);
std::optional<std::string> fromBase64(std::string_view text);

struct KeyPair {
  std::string secretBase64;
  std::string publicBase64;
};

// A fresh X25519 pair.
KeyPair generateKeyPair();

// The game's two key texts for a server pair and a game pair.
struct GameKeyTexts {
  std::string modulus;
  std::string delement;
};
GameKeyTexts gameKeyTexts(const KeyPair& server, const KeyPair& game);

class FieldCipher {
 public:
  // secretBase64: the server's X25519 secret key; peerPublicBase64: the
  // game's public key that answers are enciphered to (may be empty: then the
  // server cannot encipher answers). Check ready() afterwards.
  FieldCipher(std::string_view secretBase64, std::string_view peerPublicBase64);

  bool ready() const { return ready_; }
  bool canSeal() const { return canSeal_; }
  // The server's public key (base64), for the game's "modulus" text.
  std::string publicKey() const { return toBase64(public_, sizeof public_); }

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

}  // namespace ornaly::auth
