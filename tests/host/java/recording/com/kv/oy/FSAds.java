package com.kv.oy;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;

/**
 * A recording host for the bridge tests: every host method appends
 * "name(arg,arg,...)" to a record the test reads back, and returns a value the
 * test can recognise. The test can make every method throw, and can fire the
 * native callbacks from this thread, from another Java thread, or through the
 * per-frame queue.
 */
public final class FSAds {
    private static final List<String> RECORD = new ArrayList<>();
    private static final ConcurrentLinkedQueue<Runnable> QUEUE = new ConcurrentLinkedQueue<>();
    private static boolean throwing;

    private FSAds() {}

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

    // Test controls.

    public static synchronized String takeRecord() {
        String all = String.join("\n", RECORD);
        RECORD.clear();
        return all;
    }

    public static synchronized void setThrowing(boolean on) {
        throwing = on;
    }

    public static boolean backupIsEmptyString() {
        String backup = ApiOnBackup();
        return backup != null && backup.isEmpty();
    }

    public static void fireHttpResponse(String command, String data) { ApiHTTPResponse(command, data); }
    public static void fireRankUpdate(String rank) { ApiRankUpdate(rank); }
    public static void fireLoginResult(String uid, String pwd, String pid, boolean ok) {
        ApiLoginResult(uid, pwd, pid, ok);
    }
    public static void fireStartChallenge(String text) { ApiStartChallenge(text); }
    public static void fireNetworkConnect(boolean connected) { ApiNetworkConnect(connected); }
    public static void fireIgnored() {
        ApiScoreRestore("1");
        ApiScoreUpdate("2");
        ApiCoinUpdate("3");
        ApiMiniGameDisabled(true);
    }

    /** Calls the rank callback from a new Java thread and waits for it to finish. */
    public static void fireRankFromThread(String rank) throws InterruptedException {
        Thread thread = new Thread(() -> ApiRankUpdate(rank), "test-host-thread");
        thread.start();
        thread.join();
    }

    /** Queues the rank callback from a new Java thread, for drainCallbacks. */
    public static void queueRankFromThread(String rank) throws InterruptedException {
        Thread thread = new Thread(() -> QUEUE.add(() -> ApiRankUpdate(rank)), "test-host-thread");
        thread.start();
        thread.join();
    }

    public static void drainCallbacks() {
        for (Runnable task; (task = QUEUE.poll()) != null; ) task.run();
    }

    private static synchronized void record(String name, Object... args) {
        StringBuilder line = new StringBuilder(name).append('(');
        for (int i = 0; i < args.length; i++) line.append(i > 0 ? "," : "").append(args[i]);
        RECORD.add(line.append(')').toString());
        if (throwing) throw new IllegalStateException("test host throws from " + name);
    }

    private static String codePoints(String text) {
        StringBuilder out = new StringBuilder();
        text.codePoints().forEach(c -> out.append(out.length() > 0 ? " " : "").append(Integer.toHexString(c)));
        return out.toString();
    }

    // The host methods.

    public static void ExecuteRequest(String path, String body, String command) {
        record("ExecuteRequest", path, body, command);
    }
    public static String Encrypt(String text, String key1, String key2) {
        record("Encrypt", text, key1, key2);
        return codePoints(text);
    }
    public static String Decrypt(String text, String key1, String key2) {
        record("Decrypt", text, key1, key2);
        return "d\u00e9" + new String(Character.toChars(0x1F600));
    }
    public static String QueryConsent() { record("QueryConsent"); return "rec-consent"; }
    public static void ShowConsent() { record("ShowConsent"); }
    public static void showPrivacy() { record("showPrivacy"); }
    public static String getFileDir() { record("getFileDir"); return "/recorded/dir"; }
    public static void showAds(int flag) { record("showAds", flag); }
    public static void showAds() { record("showAds"); }
    public static void updateTopScore(String game, String device, String score, int kind) {
        record("updateTopScore", game, device, score, kind);
    }
    public static void showLearboard(String score, int kind) { record("showLearboard", score, kind); }
    public static void addChallengeScore(int score, int games) { record("addChallengeScore", score, games); }
    public static void showAppRating(String title, String packageId, int market) {
        record("showAppRating", title, packageId, market);
    }
    public static void showAppDownload(String packageId, int market) { record("showAppDownload", packageId, market); }
    public static void setBonusNotification(int on) { record("setBonusNotification", on); }
    public static void showAppSharing(String title, String packageId, int market) {
        record("showAppSharing", title, packageId, market);
    }
    public static void showRatingPage(String title, String packageId, int market) {
        record("showRatingPage", title, packageId, market);
    }
    public static void showBonusGames(String credits, boolean sound) { record("showBonusGames", credits, sound); }
    public static void showFB() { record("showFB"); }
    public static void showCrossAd(int tile, int market) { record("showCrossAd", tile, market); }
    public static void showLogin() { record("showLogin"); }
    public static void startStopBannerAds(boolean on) { record("startStopBannerAds", on); }
    public static void scheduledNotification(int seconds) { record("scheduledNotification", seconds); }
    public static void scheduledNotification1(int first, int second) { record("scheduledNotification1", first, second); }
    public static void updateDownloadCount(String first, String second, int count) {
        record("updateDownloadCount", first, second, count);
    }
    public static void showGames(int flag) { record("showGames", flag); }
    public static String getDBData() { record("getDBData"); return null; }
    public static void setScreenOrientation(int orientation) { record("setScreenOrientation", orientation); }
    public static void getNetworkStatus() { record("getNetworkStatus"); }
    public static boolean isVideoAd() { record("isVideoAd"); return true; }
    public static void showVideoAd(int flag) { record("showVideoAd", flag); }
    public static void showPauseAds() { record("showPauseAds"); }
    public static void bingoCommand(int command, String text) { record("bingoCommand", command, text); }
    public static int getHeight() { record("getHeight"); return 777; }
}
