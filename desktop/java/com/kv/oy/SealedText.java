package com.kv.oy;

import java.math.BigInteger;
import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.security.KeyFactory;
import java.security.KeyPair;
import java.security.KeyPairGenerator;
import java.security.PrivateKey;
import java.security.PublicKey;
import java.security.SecureRandom;
import java.security.interfaces.XECPublicKey;
import java.security.spec.NamedParameterSpec;
import java.security.spec.XECPrivateKeySpec;
import java.security.spec.XECPublicKeySpec;
import java.util.Arrays;
import java.util.Base64;
import javax.crypto.Cipher;
import javax.crypto.KeyAgreement;
import javax.crypto.Mac;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

/**
 * The account cipher behind Encrypt and Decrypt: a text sealed to an X25519
 * public key, which only the holder of the matching secret key can open. The
 * game server opens and seals the same texts with libsodium.
 *
 * Key texts (standard base64 with padding, 88 characters = 64 bytes each):
 *   modulus  = server public key (32) || game public key (32)
 *   delement = game secret key (32)   || game public key (32)
 * Encrypt seals to the server public key; Decrypt opens texts the server
 * sealed to the game public key. All keys are raw RFC 7748 X25519 keys; the
 * server is configured with its secret key and the game public key.
 *
 * Sealed text = base64( epk (32) || nonce (12) || ciphertext || tag (16) )
 *   epk    a fresh ephemeral X25519 public key per text
 *   shared X25519(esk, recipient pk); an all-zero result (low-order point) fails
 *   key    HKDF-SHA256(ikm = shared, salt = empty,
 *                      info = "ornaly-field" || epk || recipient pk), 32 bytes
 *   AEAD   ChaCha20-Poly1305 (RFC 8439, libsodium's chacha20poly1305_ietf)
 *          with that key and the nonce, no associated data
 * Any failure (bad key texts, malformed or forged text) gives the empty text.
 */
final class SealedText {
    static final int KEY = 32;
    static final int NONCE = 12;
    static final int TAG = 16;
    static final int HEADER = KEY + NONCE;
    private static final byte[] INFO = "ornaly-field".getBytes(StandardCharsets.US_ASCII);
    private static final SecureRandom RANDOM = new SecureRandom();

    private SealedText() {}

    /** Loads and initialises every class the cipher uses. */
    static void warmUp() {
        try {
            KeyPair recipient = KeyPairGenerator.getInstance("X25519").generateKeyPair();
            byte[] recipientPublic = rawPublic(recipient.getPublic());
            byte[] ignored = open(seal(new byte[1], recipientPublic), null, recipientPublic, recipient.getPrivate());
            if (ignored == null) HostLog.record("cipher-self-test-failed");
        } catch (GeneralSecurityException | RuntimeException e) {
            HostLog.record("cipher-unavailable", e.getClass().getSimpleName());
        }
    }

    static String encrypt(String text, String modulus, String delement) {
        try {
            byte[] serverPublic = half(modulus, 0);
            return seal(text.getBytes(StandardCharsets.UTF_8), serverPublic);
        } catch (GeneralSecurityException | IllegalArgumentException e) {
            return "";
        }
    }

    static String decrypt(String sealed, String modulus, String delement) {
        try {
            byte[] gameSecret = half(delement, 0);
            byte[] gamePublic = half(delement, 1);
            if (!Arrays.equals(gamePublic, publicKeyOf(gameSecret))) return "";
            byte[] plain = open(sealed, gameSecret, gamePublic, null);
            return plain == null ? "" : new String(plain, StandardCharsets.UTF_8);
        } catch (GeneralSecurityException | IllegalArgumentException e) {
            return "";
        }
    }

    static String seal(byte[] plain, byte[] recipientPublic) throws GeneralSecurityException {
        KeyPairGenerator generator = KeyPairGenerator.getInstance("X25519");
        KeyPair ephemeral = generator.generateKeyPair();
        byte[] epk = rawPublic(ephemeral.getPublic());
        byte[] key = deriveKey(ephemeral.getPrivate(), recipientPublic, epk, recipientPublic);
        byte[] header = Arrays.copyOf(epk, HEADER);
        byte[] nonce = new byte[NONCE];
        RANDOM.nextBytes(nonce);
        System.arraycopy(nonce, 0, header, KEY, NONCE);
        Cipher cipher = aead(Cipher.ENCRYPT_MODE, key, nonce);
        byte[] body = cipher.doFinal(plain);
        byte[] out = Arrays.copyOf(header, HEADER + body.length);
        System.arraycopy(body, 0, out, HEADER, body.length);
        return Base64.getEncoder().encodeToString(out);
    }

    /** The recipient's secret as raw bytes, or (when raw is null) as a key object. */
    static byte[] open(String sealed, byte[] recipientSecret, byte[] recipientPublic, PrivateKey secretKey)
            throws GeneralSecurityException {
        byte[] bytes = Base64.getDecoder().decode(sealed);
        if (bytes.length < HEADER + TAG) return null;
        byte[] epk = Arrays.copyOf(bytes, KEY);
        byte[] nonce = Arrays.copyOfRange(bytes, KEY, HEADER);
        PrivateKey secret = recipientSecret != null ? privateKey(recipientSecret) : secretKey;
        byte[] key = deriveKey(secret, epk, epk, recipientPublic);
        Cipher cipher = aead(Cipher.DECRYPT_MODE, key, nonce);
        try {
            return cipher.doFinal(bytes, HEADER, bytes.length - HEADER);
        } catch (javax.crypto.AEADBadTagException e) {
            return null;
        }
    }

    /** Both sides reach the same key: X25519(esk, rpk) = X25519(rsk, epk). */
    private static byte[] deriveKey(PrivateKey secret, byte[] peerPublic, byte[] epk, byte[] recipientPublic)
            throws GeneralSecurityException {
        KeyAgreement agreement = KeyAgreement.getInstance("X25519");
        agreement.init(secret);
        agreement.doPhase(publicKey(peerPublic), true);
        byte[] shared = agreement.generateSecret();
        if (isZero(shared)) throw new GeneralSecurityException("low-order point");
        byte[] info = Arrays.copyOf(INFO, INFO.length + 2 * KEY);
        System.arraycopy(epk, 0, info, INFO.length, KEY);
        System.arraycopy(recipientPublic, 0, info, INFO.length + KEY, KEY);
        return hkdfSha256(shared, info);
    }

    /** HKDF-SHA256 with an empty salt (HashLen zero bytes) and one 32-byte output block. */
    static byte[] hkdfSha256(byte[] ikm, byte[] info) throws GeneralSecurityException {
        Mac mac = Mac.getInstance("HmacSHA256");
        mac.init(new SecretKeySpec(new byte[32], "HmacSHA256"));
        byte[] prk = mac.doFinal(ikm);
        mac.init(new SecretKeySpec(prk, "HmacSHA256"));
        mac.update(info);
        mac.update((byte) 1);
        return mac.doFinal();  // 32 bytes: one block is the whole key
    }

    private static Cipher aead(int mode, byte[] key, byte[] nonce) throws GeneralSecurityException {
        Cipher cipher = Cipher.getInstance("ChaCha20-Poly1305");
        cipher.init(mode, new SecretKeySpec(key, "ChaCha20"), new IvParameterSpec(nonce));
        return cipher;
    }

    /** One 32-byte half of a 64-byte key text. */
    static byte[] half(String keyText, int which) {
        byte[] bytes = Base64.getDecoder().decode(keyText.strip());
        if (bytes.length != 2 * KEY) throw new IllegalArgumentException("key text is not 64 bytes");
        return Arrays.copyOfRange(bytes, which * KEY, (which + 1) * KEY);
    }

    static byte[] publicKeyOf(byte[] secret) throws GeneralSecurityException {
        byte[] basePoint = new byte[KEY];
        basePoint[0] = 9;
        KeyAgreement agreement = KeyAgreement.getInstance("X25519");
        agreement.init(privateKey(secret));
        agreement.doPhase(publicKey(basePoint), true);
        return agreement.generateSecret();
    }

    private static PrivateKey privateKey(byte[] raw) throws GeneralSecurityException {
        return KeyFactory.getInstance("XDH").generatePrivate(new XECPrivateKeySpec(NamedParameterSpec.X25519, raw));
    }

    /** Raw keys are little-endian u-coordinates; the top bit is ignored (RFC 7748). */
    private static PublicKey publicKey(byte[] raw) throws GeneralSecurityException {
        if (raw.length != KEY) throw new GeneralSecurityException("public key is not 32 bytes");
        byte[] bigEndian = new byte[KEY];
        for (int i = 0; i < KEY; i++) bigEndian[i] = raw[KEY - 1 - i];
        bigEndian[0] &= 0x7f;
        BigInteger u = new BigInteger(1, bigEndian);
        return KeyFactory.getInstance("XDH").generatePublic(new XECPublicKeySpec(NamedParameterSpec.X25519, u));
    }

    private static byte[] rawPublic(PublicKey key) {
        byte[] bigEndian = ((XECPublicKey) key).getU().toByteArray();
        byte[] raw = new byte[KEY];
        for (int i = 0; i < KEY && i < bigEndian.length; i++) raw[i] = bigEndian[bigEndian.length - 1 - i];
        return raw;
    }

    private static boolean isZero(byte[] bytes) {
        int any = 0;
        for (byte b : bytes) any |= b;
        return any == 0;
    }
}
