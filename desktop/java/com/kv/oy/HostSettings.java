package com.kv.oy;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/**
 * The desktop host's settings: "ornaly.conf" in the data folder ("key = value"
 * lines, "#" comments), overridden by ORNALY_SERVER, ORNALY_CREDENTIAL,
 * ORNALY_MODULUS and ORNALY_DELEMENT, and the server by the launcher's
 * --server (system property "ornaly.server"). The data folder is the system
 * property "ornaly.dataDir" set by the launcher.
 */
final class HostSettings {
    final Path dataFolder;
    String server = "http://127.0.0.1:8080";
    String credential = "";
    String modulus = "";
    String delement = "";

    private HostSettings(Path dataFolder) {
        this.dataFolder = dataFolder;
    }

    static HostSettings load() {
        HostSettings settings = new HostSettings(dataFolderPath());
        settings.readFile(settings.dataFolder.resolve("ornaly.conf"));
        settings.apply("server", System.getenv("ORNALY_SERVER"));
        settings.apply("credential", System.getenv("ORNALY_CREDENTIAL"));
        settings.apply("modulus", System.getenv("ORNALY_MODULUS"));
        settings.apply("delement", System.getenv("ORNALY_DELEMENT"));
        settings.apply("server", System.getProperty("ornaly.server"));
        return settings;
    }

    private static Path dataFolderPath() {
        String folder = System.getProperty("ornaly.dataDir");
        if (folder == null || folder.isEmpty()) {
            String xdg = System.getenv("XDG_DATA_HOME");
            folder = xdg != null && !xdg.isEmpty() ? xdg + "/ornaly"
                                                   : System.getProperty("user.home") + "/.local/share/ornaly";
        }
        return Path.of(folder).toAbsolutePath().normalize();
    }

    private void readFile(Path file) {
        if (!Files.isRegularFile(file)) return;
        try {
            List<String> lines = Files.readAllLines(file, StandardCharsets.UTF_8);
            for (String line : lines) {
                String text = line.strip();
                int equals = text.indexOf('=');
                if (text.isEmpty() || text.startsWith("#") || equals < 0) continue;
                apply(text.substring(0, equals).strip(), text.substring(equals + 1).strip());
            }
        } catch (IOException e) {
            HostLog.record("settings", "cannot read ornaly.conf: " + e.getClass().getSimpleName());
        }
    }

    private void apply(String key, String value) {
        if (value == null || value.isEmpty()) return;
        switch (key) {
            case "server" -> server = value.strip();
            case "credential" -> credential = value.strip();
            case "modulus" -> modulus = value.strip();
            case "delement" -> delement = value.strip();
            default -> { }  // settings of the game itself (jvm_heap_mb)
        }
    }
}
