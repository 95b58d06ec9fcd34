package com.kv.oy;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetSocketAddress;
import java.net.Socket;
import java.net.URI;
import java.nio.charset.StandardCharsets;
import java.util.Locale;
import javax.net.ssl.SSLParameters;
import javax.net.ssl.SSLSocket;
import javax.net.ssl.SSLSocketFactory;

/**
 * One request to the game server in the game's wire form, over a plain socket
 * (http://) or TLS with the system's trusted certificates and host-name
 * checking (https://). The request is exactly
 *   POST path HTTP/1.1 / KelvoraAuth / Content-Type / Host / Content-Length / body
 * and the answer is the response body, or null when the exchange failed.
 */
final class HttpExchange {
    static final int CONNECT_TIMEOUT_MS = 5000;
    static final int READ_TIMEOUT_MS = 15000;
    static final int MAX_HEADER_BYTES = 16 * 1024;
    static final int MAX_BODY_BYTES = 8 * 1024 * 1024;

    final String scheme;
    final String host;
    final int port;
    final String hostHeader;

    private HttpExchange(String scheme, String host, int port, String hostHeader) {
        this.scheme = scheme;
        this.host = host;
        this.port = port;
        this.hostHeader = hostHeader;
    }

    /** The server of a "http://host[:port]" or "https://host[:port]" URL, or null. */
    static HttpExchange forServer(String url) {
        try {
            URI uri = new URI(url.strip());
            String scheme = uri.getScheme() == null ? "" : uri.getScheme().toLowerCase(Locale.ROOT);
            if (!scheme.equals("http") && !scheme.equals("https") || uri.getHost() == null) return null;
            int port = uri.getPort() > 0 ? uri.getPort() : scheme.equals("https") ? 443 : 80;
            String header = uri.getPort() > 0 ? uri.getHost() + ":" + uri.getPort() : uri.getHost();
            return new HttpExchange(scheme, uri.getHost(), port, header);
        } catch (Exception e) {
            return null;
        }
    }

    /** A path the request line can carry unchanged: "/" then no space or control character. */
    static boolean isSafePath(String path) {
        if (path.isEmpty() || path.charAt(0) != '/') return false;
        for (int i = 0; i < path.length(); i++) {
            char c = path.charAt(i);
            if (c <= 0x20 || c == 0x7f) return false;
        }
        return true;
    }

    /** A header value that cannot end its line early: no control characters. */
    static boolean isSafeHeaderValue(String value) {
        for (int i = 0; i < value.length(); i++) {
            char c = value.charAt(i);
            if (c < 0x20 || c == 0x7f) return false;
        }
        return true;
    }

    static byte[] wireForm(String path, String credential, String hostHeader, byte[] body) {
        String head = "POST " + path + " HTTP/1.1\r\n"
                + "KelvoraAuth: Basic " + credential + "\r\n"
                + "Content-Type: application/json\r\n"
                + "Host: " + hostHeader + "\r\n"
                + "Content-Length: " + body.length + "\r\n\r\n";
        byte[] headBytes = head.getBytes(StandardCharsets.UTF_8);
        byte[] out = new byte[headBytes.length + body.length];
        System.arraycopy(headBytes, 0, out, 0, headBytes.length);
        System.arraycopy(body, 0, out, headBytes.length, body.length);
        return out;
    }

    String post(String path, String credential, String body) throws IOException {
        byte[] request = wireForm(path, credential, hostHeader, body.getBytes(StandardCharsets.UTF_8));
        try (Socket socket = connect()) {
            OutputStream out = socket.getOutputStream();
            out.write(request);
            out.flush();
            return readResponse(socket.getInputStream());
        }
    }

    private Socket connect() throws IOException {
        Socket plain = new Socket();
        plain.connect(new InetSocketAddress(host, port), CONNECT_TIMEOUT_MS);
        plain.setSoTimeout(READ_TIMEOUT_MS);
        plain.setTcpNoDelay(true);
        if (!scheme.equals("https")) return plain;
        SSLSocket tls = (SSLSocket) ((SSLSocketFactory) SSLSocketFactory.getDefault())
                .createSocket(plain, host, port, true);
        SSLParameters parameters = tls.getSSLParameters();
        parameters.setEndpointIdentificationAlgorithm("HTTPS");  // the certificate must name the host
        tls.setSSLParameters(parameters);
        tls.startHandshake();
        return tls;
    }

    /** Status line and headers, then a body framed by Content-Length, chunks or the end of the stream. */
    static String readResponse(InputStream in) throws IOException {
        String head = readHead(in);
        int firstLine = head.indexOf("\r\n");
        String status = firstLine < 0 ? head : head.substring(0, firstLine);
        if (!status.startsWith("HTTP/1.")) throw new IOException("not an HTTP response");
        long length = -1;
        boolean chunked = false;
        for (String line : head.substring(firstLine < 0 ? head.length() : firstLine + 2).split("\r\n")) {
            int colon = line.indexOf(':');
            if (colon <= 0) continue;
            String name = line.substring(0, colon).strip().toLowerCase(Locale.ROOT);
            String value = line.substring(colon + 1).strip();
            if (name.equals("content-length")) {
                try {
                    length = Long.parseLong(value);
                } catch (NumberFormatException e) {
                    throw new IOException("bad Content-Length");
                }
                if (length < 0 || length > MAX_BODY_BYTES) throw new IOException("body too large");
            } else if (name.equals("transfer-encoding")) {
                chunked = value.toLowerCase(Locale.ROOT).contains("chunked");
            }
        }
        byte[] body = chunked ? readChunked(in) : length >= 0 ? in.readNBytes((int) length) : readToEnd(in);
        if (!chunked && length >= 0 && body.length != length) throw new IOException("truncated body");
        return new String(body, StandardCharsets.UTF_8);
    }

    private static String readHead(InputStream in) throws IOException {
        ByteArrayOutputStream head = new ByteArrayOutputStream();
        int lastFour = 0;
        while (lastFour != 0x0d0a0d0a) {
            int b = in.read();
            if (b < 0) throw new IOException("connection closed in the headers");
            head.write(b);
            if (head.size() > MAX_HEADER_BYTES) throw new IOException("headers too large");
            lastFour = (lastFour << 8) | b;
        }
        return head.toString(StandardCharsets.ISO_8859_1);
    }

    private static byte[] readChunked(InputStream in) throws IOException {
        ByteArrayOutputStream body = new ByteArrayOutputStream();
        while (true) {
            String sizeLine = readLine(in);
            int semicolon = sizeLine.indexOf(';');
            long size;
            try {
                size = Long.parseLong((semicolon < 0 ? sizeLine : sizeLine.substring(0, semicolon)).strip(), 16);
            } catch (NumberFormatException e) {
                throw new IOException("bad chunk size");
            }
            if (size < 0 || body.size() + size > MAX_BODY_BYTES) throw new IOException("body too large");
            if (size == 0) break;
            byte[] chunk = in.readNBytes((int) size);
            if (chunk.length != size) throw new IOException("truncated chunk");
            body.write(chunk);
            readLine(in);
        }
        while (!readLine(in).isEmpty()) { }  // trailers
        return body.toByteArray();
    }

    private static String readLine(InputStream in) throws IOException {
        ByteArrayOutputStream line = new ByteArrayOutputStream();
        int b;
        while ((b = in.read()) >= 0 && b != '\n') {
            if (b != '\r') line.write(b);
            if (line.size() > MAX_HEADER_BYTES) throw new IOException("line too long");
        }
        if (b < 0) throw new IOException("connection closed in a chunk");
        return line.toString(StandardCharsets.ISO_8859_1);
    }

    private static byte[] readToEnd(InputStream in) throws IOException {
        ByteArrayOutputStream body = new ByteArrayOutputStream();
        byte[] buffer = new byte[8192];
        int n;
        while ((n = in.read(buffer)) > 0) {
            body.write(buffer, 0, n);
            if (body.size() > MAX_BODY_BYTES) throw new IOException("body too large");
        }
        return body.toByteArray();
    }
}
