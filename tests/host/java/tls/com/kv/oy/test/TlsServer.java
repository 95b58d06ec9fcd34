package com.kv.oy.test;

import java.io.ByteArrayOutputStream;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.nio.charset.StandardCharsets;
import java.security.KeyStore;
import javax.net.ssl.KeyManagerFactory;
import javax.net.ssl.SSLContext;
import javax.net.ssl.SSLServerSocket;
import javax.net.ssl.SSLSocket;

/** A one-answer HTTPS server on 127.0.0.1 for the desktop host's TLS tests. */
public final class TlsServer {
    private static volatile String lastRequest = "";

    private TlsServer() {}

    public static String lastRequest() {
        return lastRequest;
    }

    /** Serves on the given port with the certificate in the PKCS12 key store (password "changeit"). */
    public static void start(String keyStorePath, int port) throws Exception {
        char[] password = "changeit".toCharArray();
        KeyStore keys = KeyStore.getInstance("PKCS12");
        try (FileInputStream in = new FileInputStream(keyStorePath)) {
            keys.load(in, password);
        }
        KeyManagerFactory managers = KeyManagerFactory.getInstance(KeyManagerFactory.getDefaultAlgorithm());
        managers.init(keys, password);
        SSLContext context = SSLContext.getInstance("TLS");
        context.init(managers.getKeyManagers(), null, null);
        SSLServerSocket listener = (SSLServerSocket) context.getServerSocketFactory()
                .createServerSocket(port, 8, InetAddress.getLoopbackAddress());
        Thread thread = new Thread(() -> serve(listener), "tls-test-server");
        thread.setDaemon(true);
        thread.start();
    }

    private static void serve(SSLServerSocket listener) {
        while (true) {
            try (SSLSocket client = (SSLSocket) listener.accept()) {
                InputStream in = client.getInputStream();
                ByteArrayOutputStream request = new ByteArrayOutputStream();
                int lastFour = 0;
                while (lastFour != 0x0d0a0d0a) {
                    int b = in.read();
                    if (b < 0) break;
                    request.write(b);
                    lastFour = (lastFour << 8) | b;
                }
                String head = request.toString(StandardCharsets.UTF_8);
                int at = head.indexOf("Content-Length: ");
                int length = at < 0 ? 0 : Integer.parseInt(head.substring(at + 16, head.indexOf("\r\n", at)));
                request.write(in.readNBytes(length));
                lastRequest = request.toString(StandardCharsets.UTF_8);
                String body = "{\"status\":\"success\",\"over\":\"tls\"}";
                OutputStream out = client.getOutputStream();
                out.write(("HTTP/1.1 200 OK\r\nContent-Length: " + body.length() + "\r\n\r\n" + body)
                        .getBytes(StandardCharsets.UTF_8));
                out.flush();
            } catch (IOException e) {
                if (listener.isClosed()) return;  // a refused handshake ends only that connection
            }
        }
    }
}
