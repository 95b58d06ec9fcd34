// HTTPS: with a certificate and key in its settings the server speaks TLS
// (and nothing else) on its port.
#include "TestServer.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace ornaly::testing {
namespace {

// A self-signed P-256 certificate for 127.0.0.1, written as PEM files.
bool makeCertificate(const std::string& certificate, const std::string& key) {
  // Both calls give null on failure and both frees below accept null, so every failure falls
  // through to the same cleanup at the end.
  EVP_PKEY* pkey = EVP_EC_gen("P-256");
  X509* x509 = X509_new();
  bool ok = pkey && x509;
  if (ok) {
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    X509_gmtime_adj(X509_getm_notBefore(x509), 0);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, pkey);
    X509_NAME* name = X509_get_subject_name(x509);
    // The first -1 has the length taken from the terminated string, the second appends the entry,
    // and the 0 starts a new name component.
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name and the key signs itself, so a client can load this one
    // file as its trust root.
    X509_set_issuer_name(x509, name);
    // Signing comes last because the signature covers the fields set above; X509_sign returns the
    // signature length, or 0 on failure.
    ok = X509_sign(x509, pkey, EVP_sha256()) > 0;
  }
  FILE* c = ok ? std::fopen(certificate.c_str(), "w") : nullptr;
  FILE* k = ok ? std::fopen(key.c_str(), "w") : nullptr;
  // The null cipher writes the key without a passphrase. Either file may be open when the other
  // failed, so each is closed on its own below.
  ok = ok && c && k && PEM_write_X509(c, x509) && PEM_write_PrivateKey(k, pkey, nullptr, nullptr, 0, nullptr, nullptr);
  if (c) std::fclose(c);
  if (k) std::fclose(k);
  X509_free(x509);
  EVP_PKEY_free(pkey);
  return ok;
}

// One request over TLS, trusting only the given certificate, after PREFIX in
// the clear (a balancer's PROXY header); the raw answer.
std::string tlsExchange(int port, const std::string& certificate, const std::string& request,
                        const std::string& prefix = "") {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_load_verify_locations(ctx, certificate.c_str(), nullptr);
  // With SSL_VERIFY_PEER the handshake fails unless the server's certificate verifies against the
  // file loaded above, so an answer also proves which certificate was served.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL* ssl = SSL_new(ctx);
  int fd = connectLoopback(port);
  std::string answer;
  SSL_set_fd(ssl, fd);
  // An empty prefix sends 0 bytes and compares equal to size 0, so the plain case passes through
  // the same check. A failed connection stops here and yields an empty answer.
  bool sent = fd >= 0 && ::send(fd, prefix.data(), prefix.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(prefix.size());
  if (sent && SSL_connect(ssl) == 1 && SSL_write(ssl, request.data(), static_cast<int>(request.size())) > 0) {
    char buffer[4096];
    for (int n; (n = SSL_read(ssl, buffer, sizeof buffer)) > 0;) {
      answer.append(buffer, static_cast<std::size_t>(n));
      // A kept-open connection would leave SSL_read waiting, so reading ends once the header's
      // blank line has arrived and the last byte closes a JSON object.
      if (answer.find("\r\n\r\n") != std::string::npos && answer.back() == '}') break;
    }
  }
  // SSL_set_fd does not hand over ownership of the descriptor, so it is closed separately after
  // the SSL object is gone.
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  if (fd >= 0) ::close(fd);
  return answer;
}

TEST(Tls, TheServerSpeaksHttpsWithItsCertificate) {
  TempDir dir;
  const std::string certificate = dir.file("server.crt"), key = dir.file("server.key");
  ASSERT_TRUE(makeCertificate(certificate, key));
  TestServer server([&](config::Settings& s) {
    s.tlsCertificate = certificate;
    s.tlsPrivateKey = key;
  });
  std::string answer = tlsExchange(server.port(), certificate,
                                   gameRequest("/Score.svc/Rest/devid", R"({"game":"orvane"})", kCredential));
  // rfind with position 0 matches only at the start, which makes this a prefix test; an empty
  // answer gives npos and fails.
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer;
  EXPECT_NE(answer.find("\"status\":\"success\""), std::string::npos);
  // Plain HTTP on the TLS port gets no answer.
  EXPECT_EQ(server.raw("GET /health HTTP/1.1\r\nHost: x\r\n\r\n").http, 0);
}

// Behind a balancer in TCP mode the PROXY header comes before the TLS
// handshake, and the client it names is the one rate-limited.
TEST(Tls, AProxyHeaderBeforeTheHandshakeNamesTheClient) {
  TempDir dir;
  const std::string certificate = dir.file("server.crt"), key = dir.file("server.key");
  ASSERT_TRUE(makeCertificate(certificate, key));
  TestServer server([&](config::Settings& s) {
    s.tlsCertificate = certificate;
    s.tlsPrivateKey = key;
    s.trustedProxies = {"127.0.0.1"};
    s.proxyProtocol = true;
    // Tight enough that a second request from the same client is already refused below.
    s.devkeyLimit = {1, 1};
  });
  const std::string request = gameRequest("/Score.svc/Rest/devid", R"({"game":"orvane"})", kCredential);
  auto from = [&](const std::string& client) {
    std::string answer = tlsExchange(server.port(), certificate, request,
                                     "PROXY TCP4 " + client + " 127.0.0.1 40000 443\r\n");
    // The first 12 characters are the version and status, as in "HTTP/1.1 200"; an empty answer
    // stays empty.
    return answer.substr(0, 12);
  };
  EXPECT_EQ(from("203.0.113.5"), "HTTP/1.1 200");
  EXPECT_EQ(from("203.0.113.5"), "HTTP/1.1 429") << "the same client again";
  // Every connection here really comes from loopback, so a 200 after the 429 shows that the limit
  // counts by the address in the header, not by the socket's peer.
  EXPECT_EQ(from("198.51.100.7"), "HTTP/1.1 200") << "another client";
  EXPECT_EQ(tlsExchange(server.port(), certificate, request), "") << "no header from the trusted proxy: closed";
}

TEST(Tls, MissingCertificateFilesAreAClearStartFailure) {
  TempDir dir;
  // The folder exists but neither file was ever written, and the error must come out of the
  // constructor itself.
  EXPECT_THROW(TestServer([&](config::Settings& t) {
                 t.tlsCertificate = dir.file("none.crt");
                 t.tlsPrivateKey = dir.file("none.key");
               }),
               std::runtime_error);
}

}  // namespace
}  // namespace ornaly::testing
