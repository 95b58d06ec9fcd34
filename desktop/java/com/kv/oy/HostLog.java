package com.kv.oy;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.time.Instant;
import java.time.temporal.ChronoUnit;

/**
 * The host log, "host.log" in the data folder: one line per thing the game
 * asked of the host that a phone would show (ads, store pages, ratings,
 * notifications, the platform leaderboard), readable by the player alone.
 * Arguments are written with control characters escaped so a game text
 * cannot forge a line; secrets (texts to encipher, keys, request bodies) are
 * never passed here.
 */
final class HostLog {
    /** Past this size the log moves to host.log.1 (replacing an older one). */
    static final long ROTATE_BYTES = 1 << 20;
    private static Path file;

    private HostLog() {}

    static synchronized void open(Path dataFolder) {
        file = dataFolder.resolve("host.log");
    }

    static synchronized void record(String what, Object... args) {
        StringBuilder line = new StringBuilder();
        line.append(Instant.now().truncatedTo(ChronoUnit.MILLIS)).append(' ').append(what);
        for (Object arg : args) line.append(' ').append(escape(String.valueOf(arg)));
        line.append('\n');
        if (file == null) {
            System.err.print("host: " + line);
            return;
        }
        try {
            Files.createDirectories(file.getParent());
            if (Files.exists(file) && Files.size(file) > ROTATE_BYTES) {
                Files.move(file, file.resolveSibling("host.log.1"), StandardCopyOption.REPLACE_EXISTING);
            }
            OwnerOnlyFiles.append(file, line.toString());
        } catch (IOException e) {
            System.err.print("host (log not writable): " + line);
        }
    }

    static String escape(String text) {
        StringBuilder out = new StringBuilder(text.length() + 2).append('"');
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c == '"' || c == '\\') out.append('\\').append(c);
            else if (c < 0x20 || c == 0x7f) out.append(String.format("\\u%04x", (int) c));
            else out.append(c);
        }
        return out.append('"').toString();
    }
}
