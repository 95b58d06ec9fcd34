/*
 * Makes and checks the server's secrets on top of libsodium. Tokens and aliases are random bytes
 * in hex; what is kept of a token is a plain hash, while passwords get a slow, salted one.
 * Credentials are compared as keyed fingerprints.
 */
#include "server/auth/Secrets.h"

#include <sodium.h>

#include <array>
#include <mutex>

namespace ornaly::auth {
namespace {

std::string hex(const unsigned char* bytes, std::size_t size) {
  // libsodium also writes a closing NUL, hence the extra byte and the pop_back().
  std::string text(size * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes, size);
  text.pop_back();
  return text;
}

std::array<unsigned char, 32> digest(std::string_view text) {
  std::array<unsigned char, 32> out{};
  crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                     0);
  return out;
}

}  // namespace

bool initialise() { return sodium_init() >= 0; }

std::string newToken() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  return hex(bytes, sizeof bytes);
}

std::string tokenHash(std::string_view token) {
  auto d = digest(token);
  return hex(d.data(), d.size());
}

Fingerprint fingerprint(std::string_view text) {
  // Drawn once, at the first call, and shared by all later ones. Fingerprints from another process
  // do not match, so they must not be stored.
  static const auto key = [] {
    std::array<unsigned char, crypto_shorthash_siphashx24_KEYBYTES> k;
    randombytes_buf(k.data(), k.size());
    return k;
  }();
  static_assert(sizeof(Fingerprint) == crypto_shorthash_siphashx24_BYTES);
  Fingerprint out;
  crypto_shorthash_siphashx24(out.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size(), key.data());
  return out;
}

bool looksLikeToken(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string newAlias() {
  unsigned char bytes[6];
  randombytes_buf(bytes, sizeof bytes);
  return "p" + hex(bytes, sizeof bytes);
}

// The string carries its own salt and cost, so verifyPassword() needs nothing else and hashes of
// different costs can stand side by side.
std::optional<std::string> hashPassword(std::string_view password, const PasswordCost& cost) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.ops, cost.memoryBytes,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return std::nullopt;
  return std::string(out);
}

bool verifyPassword(const std::string& hash, std::string_view password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void verifyNothing(std::string_view password, const PasswordCost& cost) {
  // One hash made at the current cost and kept: verifying against it costs
  // what a real verification costs.
  static std::mutex mutex;
  static std::string decoy;
  static PasswordCost decoyCost{0, 0};
  std::string hash;
  {
    std::lock_guard lock(mutex);
    // Made under the lock, so callers arriving together share one hash. A failed attempt leaves
    // decoy empty and the next call tries again.
    if (decoy.empty() || decoyCost.ops != cost.ops || decoyCost.memoryBytes != cost.memoryBytes) {
      decoy = hashPassword(newToken(), cost).value_or("");
      decoyCost = cost;
    }
    // Copied so that the slow verification runs outside the lock and callers do not queue for it.
    hash = decoy;
  }
  if (!hash.empty()) verifyPassword(hash, password);
}

CredentialCheck::CredentialCheck(std::string_view credential) : configured_(!credential.empty()) {
  std::string expected = "Basic ";
  expected += credential;
  expected_ = fingerprint(expected);
}

// The whole header must match, including the case of Basic and its single space.
bool CredentialCheck::matches(std::string_view header) const {
  if (!configured_) return false;
  auto given = fingerprint(header);
  return sodium_memcmp(given.data(), expected_.data(), given.size()) == 0;
}

}  // namespace ornaly::auth
