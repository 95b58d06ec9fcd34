package com.kv.oy;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.SeekableByteChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * The host's files in the data folder (its log, the consent answer) are the
 * player's alone, as the game's own store files are: made 0600 whatever the
 * umask, and brought back to 0600 when an earlier version left them wider.
 */
final class OwnerOnlyFiles {
    private static final Set<PosixFilePermission> OWNER_ONLY = PosixFilePermissions.fromString("rw-------");
    private static final boolean POSIX = FileSystems.getDefault().supportedFileAttributeViews().contains("posix");

    private OwnerOnlyFiles() {}

    /** Adds text at the end of the file, making it if absent. */
    static void append(Path file, String text) throws IOException {
        write(file, text, StandardOpenOption.APPEND);
    }

    /** Replaces the file's contents with text, making it if absent. */
    static void replace(Path file, String text) throws IOException {
        write(file, text, StandardOpenOption.TRUNCATE_EXISTING);
    }

    private static void write(Path file, String text, OpenOption mode) throws IOException {
        Set<OpenOption> options = new HashSet<>(List.of(StandardOpenOption.WRITE, StandardOpenOption.CREATE, mode));
        FileAttribute<?>[] attributes =
                POSIX ? new FileAttribute<?>[] {PosixFilePermissions.asFileAttribute(OWNER_ONLY)}
                      : new FileAttribute<?>[0];
        try (SeekableByteChannel channel = Files.newByteChannel(file, options, attributes)) {
            if (POSIX && !Files.getPosixFilePermissions(file).equals(OWNER_ONLY)) {
                Files.setPosixFilePermissions(file, OWNER_ONLY);
            }
            ByteBuffer bytes = ByteBuffer.wrap(text.getBytes(StandardCharsets.UTF_8));
            while (bytes.hasRemaining()) channel.write(bytes);
        }
    }
}
