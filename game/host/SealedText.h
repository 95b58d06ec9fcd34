#pragma once
// The account cipher a C++ host offers (the browser's; the Java host has the
// same in SealedText.java, the game server in its field cipher): a text
// sealed to an X25519 public key, which only the holder of the matching
// secret key can open.
//
// Key texts (standard base64, 88 characters = 64 bytes each):
//   modulus  = server public key (32) ‖ game public key (32)
//   delement = game secret key (32)   ‖ game public key (32)
// Sealed text = base64( epk (32) ‖ nonce (12) ‖ ciphertext ‖ tag (16) ), where
//   epk    a fresh ephemeral X25519 public key per text;
//   key    HKDF-SHA256(ikm = X25519(esk, recipient pk), salt = empty,
//                      info = "ornaly-field" ‖ epk ‖ recipient pk), 32 bytes;
//   AEAD   ChaCha20-Poly1305 (IETF) with that key and the nonce, no associated data.
// An all-zero shared secret (a low-order point) fails. Any failure (bad key
// texts, malformed or forged text) gives the empty text.
#include <array>
#include <cstdint>
#include <string>

namespace sealedtext {

// Seals text to the server public key (the modulus's first half).
std::string encrypt(const std::string& text, const std::string& modulus, const std::string& delement);
// Opens a text the server sealed to the game public key (delement's halves).
std::string decrypt(const std::string& sealed, const std::string& modulus, const std::string& delement);

// Sealing with a given ephemeral secret key and nonce (fixed test vectors);
// empty when the recipient key is unusable.
std::string sealWith(const std::string& plain, const std::array<uint8_t, 32>& recipientPublic,
                     const std::array<uint8_t, 32>& ephemeralSecret, const std::array<uint8_t, 12>& nonce);

}  // namespace sealedtext
