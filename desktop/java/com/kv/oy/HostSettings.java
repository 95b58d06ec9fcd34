package com.kv.oy;

import java.nio.file.Path;

/**
 * The desktop host's settings. The game reads them (ornaly.conf in the data
 * folder, the ORNALY_* environment variables, --server) and hands the server
 * URL and the request credential over through FSAds.configure once the VM
 * runs; the host reads no settings file of its own, so the two sides cannot
 * disagree. The data folder is the system property "ornaly.dataDir" set by
 * the launcher.
 */
final class HostSettings {
    final Path dataFolder;
    volatile String server = "http://127.0.0.1:8080";
    volatile String credential = "";

    private HostSettings(Path dataFolder) {
        this.dataFolder = dataFolder;
    }

    static HostSettings forLaunch() {
        return new HostSettings(dataFolderPath());
    }

    /** The game's settings; a null text keeps the current value. */
    void configure(String serverUrl, String requestCredential) {
        if (serverUrl != null && !serverUrl.isBlank()) server = serverUrl.strip();
        if (requestCredential != null) credential = requestCredential.strip();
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
}
