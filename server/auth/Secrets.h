#pragma once
// Random tokens, their hashes, public aliases, Argon2id passwords and the
// constant-time check of the request credential (libsodium throughout).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ornaly::auth {

// Must run once before any other call (sodium_init); false when libsodium
// cannot start.
bool initialise();

// 128 random bits as 32 lower-case hex digits: login tokens, device keys,
// reset tokens.
std::string newToken();
// What the store keeps instead of a token: BLAKE2b-256 of it, in hex. Tokens
// carry 128 random bits, so a fast hash is enough.
std::string tokenHash(std::string_view token);
// A fast fingerprint of a secret for in-memory lookups and comparisons:
// SipHash-2-4 with 128 bits of output under a key drawn when the process
// starts, so nobody can aim two texts at one fingerprint (by chance: about
// 2^-85 for four million of them). A tenth of the time of tokenHash.
using Fingerprint = std::array<unsigned char, 16>;
Fingerprint fingerprint(std::string_view text);
// A token as the client sends it: exactly 32 lower-case hex digits.
bool looksLikeToken(std::string_view text);
// Public name of a leaderboard entry or account in lists: "p" and 12 hex digits.
std::string newAlias();

struct PasswordCost {
  std::uint64_t ops = 3;
  std::uint64_t memoryBytes = 64ull << 20;
};
// An Argon2id hash string (crypto_pwhash_str); nullopt when out of memory.
std::optional<std::string> hashPassword(std::string_view password, const PasswordCost& cost);
bool verifyPassword(const std::string& hash, std::string_view password);
// Spends the time of one verification, so an unknown user name answers as
// slowly as a wrong password.
void verifyNothing(std::string_view password, const PasswordCost& cost);

// The "KelvoraAuth" check for one configured credential: a header value
// matches "Basic " + credential, compared in constant time over fingerprints
// of both (so lengths leak nothing either); the credential's own is taken
// once. An empty credential admits nobody.
class CredentialCheck {
 public:
  explicit CredentialCheck(std::string_view credential);
  bool matches(std::string_view header) const;

 private:
  Fingerprint expected_{};
  bool configured_;
};

}  // namespace ornaly::auth
