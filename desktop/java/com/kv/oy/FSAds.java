package com.kv.oy;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * The desktop host of Ornaly: what the phone application's Java side provides,
 * for the game embedded in a desktop process. The game calls the static
 * methods below through JNI; the host answers through the native callbacks,
 * which it queues and which the game delivers on its own thread once per frame
 * by calling drainCallbacks.
 */
public final class FSAds {
    private static final HostSettings SETTINGS = HostSettings.forLaunch();
    private static final ConcurrentLinkedQueue<Runnable> CALLBACKS = new ConcurrentLinkedQueue<>();
    private static final AtomicInteger WORKER_NUMBER = new AtomicInteger();
    private static final ExecutorService NETWORK = Executors.newFixedThreadPool(4, task -> {
        Thread worker = new Thread(task, "ornaly-http-" + WORKER_NUMBER.incrementAndGet());
        worker.setDaemon(true);
        return worker;
    });

    static {
        HostLog.open(SETTINGS.dataFolder);
        // Loading the cipher classes takes about 100 ms: do it now, off the game
        // thread, so the player's first login does not wait for it.
        NETWORK.execute(SealedText::warmUp);
    }

    private FSAds() {}

    /** The game hands over its settings once the VM runs, before any request. */
    static void configure(String server, String credential) {
        SETTINGS.configure(server, credential);
    }

    // Callbacks into the game (bound by the game with RegisterNatives).
    static native void ApiHTTPResponse(String command, String data);
    static native void ApiRankUpdate(String rank);
    static native void ApiLoginResult(String uid, String pwd, String pid, boolean ok);
    static native void ApiStartChallenge(String challenge);
    static native void ApiNetworkConnect(boolean connected);
    static native String ApiOnBackup();
    static native void ApiScoreRestore(String score);
    static native void ApiScoreUpdate(String score);
    static native void ApiCoinUpdate(String coins);
    static native void ApiMiniGameDisabled(boolean disabled);

    /** Runs, on the calling (game) thread, every callback queued before this call. */
    public static void drainCallbacks() {
        for (int pending = CALLBACKS.size(); pending > 0; pending--) {
            Runnable callback = CALLBACKS.poll();
            if (callback == null) break;
            try {
                callback.run();
            } catch (RuntimeException | LinkageError e) {
                HostLog.record("callback-failed", e.getClass().getSimpleName());
            }
        }
    }

    static void queue(Runnable callback) {
        CALLBACKS.add(callback);
    }

    // The network exchange.

    public static void ExecuteRequest(String path, String body, String command) {
        String commandWord = command == null ? "" : command;
        String requestBody = body == null ? "" : body;
        String requestPath = path == null ? "" : path;
        NETWORK.execute(() -> {
            String answer = exchange(requestPath, requestBody, commandWord);
            queue(() -> ApiHTTPResponse(commandWord, answer));
        });
    }

    /** The response body, or "" when the server could not be reached or answered badly. */
    private static String exchange(String path, String body, String command) {
        HttpExchange server = HttpExchange.forServer(SETTINGS.server);
        String refusal = server == null ? "no usable server URL"
                : !HttpExchange.isSafePath(path) ? "bad path"
                : !HttpExchange.isSafeHeaderValue(SETTINGS.credential) ? "bad credential setting"
                : null;
        if (refusal != null) {
            HostLog.record("request-refused", command, refusal);
            return "";
        }
        try {
            return server.post(path, SETTINGS.credential, body);
        } catch (IOException | RuntimeException e) {
            HostLog.record("request-failed", command, e.getClass().getSimpleName());
            return "";
        }
    }

    public static void getNetworkStatus() {
        NETWORK.execute(() -> {
            HttpExchange server = HttpExchange.forServer(SETTINGS.server);
            boolean reachable = false;
            if (server != null) {
                try (java.net.Socket socket = new java.net.Socket()) {
                    socket.connect(new java.net.InetSocketAddress(server.host, server.port),
                                   HttpExchange.CONNECT_TIMEOUT_MS);
                    reachable = true;
                } catch (IOException e) {
                    reachable = false;
                }
            }
            boolean connected = reachable;
            queue(() -> ApiNetworkConnect(connected));
        });
    }

    // The account cipher (see SealedText for the format).

    public static String Encrypt(String text, String modulus, String delement) {
        if (text == null || modulus == null || delement == null) return "";
        return SealedText.encrypt(text, modulus, delement);
    }

    public static String Decrypt(String text, String modulus, String delement) {
        if (text == null || modulus == null || delement == null) return "";
        return SealedText.decrypt(text, modulus, delement);
    }

    // Consent for personalised advertising: "0" until the player answers, then
    // "1" (personalised) or "2" (not personalised); the consent page switches
    // between the two.

    public static synchronized String QueryConsent() {
        try {
            String stored = Files.readString(consentFile(), StandardCharsets.UTF_8).strip();
            return stored.equals("1") || stored.equals("2") ? stored : "0";
        } catch (IOException e) {
            return "0";
        }
    }

    public static synchronized void ShowConsent() {
        String next = QueryConsent().equals("1") ? "2" : "1";
        try {
            Files.createDirectories(SETTINGS.dataFolder);
            OwnerOnlyFiles.replace(consentFile(), next + "\n");
        } catch (IOException e) {
            HostLog.record("ShowConsent", "not stored", e.getClass().getSimpleName());
            return;
        }
        HostLog.record("ShowConsent", next);
    }

    private static Path consentFile() {
        return SETTINGS.dataFolder.resolve("host-consent");
    }

    public static String getFileDir() {
        return SETTINGS.dataFolder.toString();
    }

    // Stand-ins for what a phone would show; each is recorded in the host log.

    public static void showPrivacy() { HostLog.record("showPrivacy"); }
    public static void showAds(int flag) { HostLog.record("showAds", flag); }
    public static void showAds() { HostLog.record("showAds"); }
    public static void updateTopScore(String game, String device, String score, int kind) {
        HostLog.record("updateTopScore", game, device == null || device.isEmpty() ? "" : "<device key>", score, kind);
    }
    public static void showLearboard(String score, int kind) { HostLog.record("showLearboard", score, kind); }
    public static void addChallengeScore(int score, int games) { HostLog.record("addChallengeScore", score, games); }
    public static void showAppRating(String title, String packageId, int market) {
        HostLog.record("showAppRating", title, packageId, market);
    }
    public static void showAppDownload(String packageId, int market) {
        HostLog.record("showAppDownload", packageId, market);
    }
    public static void setBonusNotification(int on) { HostLog.record("setBonusNotification", on); }
    public static void showAppSharing(String title, String packageId, int market) {
        HostLog.record("showAppSharing", title, packageId, market);
    }
    public static void showRatingPage(String title, String packageId, int market) {
        HostLog.record("showRatingPage", title, packageId, market);
    }
    public static void showBonusGames(String credits, boolean sound) { HostLog.record("showBonusGames", credits, sound); }
    public static void showFB() { HostLog.record("showFB"); }
    public static void showCrossAd(int tile, int market) { HostLog.record("showCrossAd", tile, market); }
    public static void showLogin() { HostLog.record("showLogin"); }
    public static void startStopBannerAds(boolean on) { HostLog.record("startStopBannerAds", on); }
    public static void scheduledNotification(int seconds) { HostLog.record("scheduledNotification", seconds); }
    public static void scheduledNotification1(int first, int second) {
        HostLog.record("scheduledNotification1", first, second);
    }
    public static void updateDownloadCount(String first, String second, int count) {
        HostLog.record("updateDownloadCount", first, second, count);
    }
    public static void showGames(int flag) { HostLog.record("showGames", flag); }
    public static String getDBData() { return ""; }
    public static void setScreenOrientation(int orientation) { HostLog.record("setScreenOrientation", orientation); }
    public static boolean isVideoAd() { return false; }
    public static void showVideoAd(int flag) { HostLog.record("showVideoAd", flag); }
    public static void showPauseAds() { HostLog.record("showPauseAds"); }
    public static void bingoCommand(int command, String text) { HostLog.record("bingoCommand", command, text); }
    public static int getHeight() { return 1280; }
}
