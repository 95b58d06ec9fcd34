#pragma once
// Key pairs for the cipher tests and the game's two 88-character key texts
// made from them: modulus = server pk || game pk, delement = game sk || game pk.
#include <array>
#include <string>

using Key32 = std::array<unsigned char, 32>;

struct KeyPair {
  Key32 publicKey;
  Key32 secretKey;
};

KeyPair newKeyPair();
std::string keyText(const Key32& key);  // 44-character base64, as the server's settings hold keys
std::string modulusText(const Key32& serverPublic, const Key32& gamePublic);
std::string delementText(const KeyPair& game);
