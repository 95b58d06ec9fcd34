#pragma once
// The server's side of the account cipher, written with libsodium from the
// format the desktop host documents (SealedText.java): used to prove that the
// two sides open each other's texts.
#include <array>
#include <optional>
#include <string>

using Key32 = std::array<unsigned char, 32>;

struct KeyPair {
  Key32 publicKey;
  Key32 secretKey;
};

KeyPair newKeyPair();
// The two 88-character key texts of the game: modulus = server pk || game pk,
// delement = game sk || game pk.
std::string modulusText(const Key32& serverPublic, const Key32& gamePublic);
std::string delementText(const KeyPair& game);

std::string sodiumSeal(const std::string& plain, const Key32& recipientPublic);
std::optional<std::string> sodiumOpen(const std::string& sealed, const KeyPair& recipient);
