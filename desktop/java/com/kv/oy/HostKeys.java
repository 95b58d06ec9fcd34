package com.kv.oy;

import java.security.GeneralSecurityException;
import java.security.SecureRandom;
import java.util.Base64;

/**
 * Makes the account cipher's keys for a deployment and prints them as
 * settings lines: the game server's (its secret key and the game's public key)
 * and the game's two key texts for ornaly.conf (see SealedText).
 *
 *   java -cp ornaly-host.jar com.kv.oy.HostKeys [--server-secret BASE64]
 *
 * With --server-secret the server keeps the secret key it already has (its
 * cipher.key); otherwise a new one is made. The game's pair is always new.
 */
public final class HostKeys {
    private HostKeys() {}

    public static void main(String[] args) throws GeneralSecurityException {
        byte[] serverSecret;
        if (args.length == 2 && args[0].equals("--server-secret")) {
            serverSecret = Base64.getDecoder().decode(args[1].strip());
            if (serverSecret.length != SealedText.KEY) {
                System.err.println("HostKeys: the server secret key is not 32 bytes of base64");
                System.exit(2);
            }
        } else if (args.length == 0) {
            serverSecret = newSecret();
        } else {
            System.err.println("usage: HostKeys [--server-secret BASE64]");
            System.exit(2);
            return;
        }
        byte[] gameSecret = newSecret();
        byte[] serverPublic = SealedText.publicKeyOf(serverSecret);
        byte[] gamePublic = SealedText.publicKeyOf(gameSecret);
        Base64.Encoder base64 = Base64.getEncoder();
        System.out.println("# ornaly-server settings");
        System.out.println("cipher_secret_key = " + base64.encodeToString(serverSecret));
        System.out.println("cipher_game_public_key = " + base64.encodeToString(gamePublic));
        System.out.println("# the game's ornaly.conf");
        System.out.println("modulus = " + base64.encodeToString(concat(serverPublic, gamePublic)));
        System.out.println("delement = " + base64.encodeToString(concat(gameSecret, gamePublic)));
    }

    /** A clamped X25519 secret key (RFC 7748), as libsodium makes them. */
    private static byte[] newSecret() {
        byte[] secret = new byte[SealedText.KEY];
        new SecureRandom().nextBytes(secret);
        secret[0] &= (byte) 248;
        secret[31] &= 127;
        secret[31] |= 64;
        return secret;
    }

    private static byte[] concat(byte[] first, byte[] second) {
        byte[] out = new byte[first.length + second.length];
        System.arraycopy(first, 0, out, 0, first.length);
        System.arraycopy(second, 0, out, first.length, second.length);
        return out;
    }
}
