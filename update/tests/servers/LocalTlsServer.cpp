#include "LocalTlsServer.h"

#include "LoopbackSocket.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

X509* SelfSigned(EVP_PKEY* key)
{
    X509* certificate = X509_new();
    if (!certificate || !key)
        return certificate;
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(certificate, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
    if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1")) {
        X509_add_ext(certificate, san, -1);
        X509_EXTENSION_free(san);
    }
    X509_sign(certificate, key, EVP_sha256());
    return certificate;
}

}  // namespace

LocalTlsServer::LocalTlsServer()
{
    context_ = SSL_CTX_new(TLS_server_method());
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = SelfSigned(key);
    if (!context_ || !key || !certificate || SSL_CTX_use_certificate(context_, certificate) != 1 ||
        SSL_CTX_use_PrivateKey(context_, key) != 1)
        throw std::runtime_error("test server: cannot set up TLS");
    X509_free(certificate);
    EVP_PKEY_free(key);

    listener_ = ListenOnLoopback(4, port_);
    thread_ = std::thread([this] { Serve(); });
}

LocalTlsServer::~LocalTlsServer()
{
    stop_.store(true);
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(context_);
}

std::string LocalTlsServer::Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalTlsServer::Serve()
{
    while (WaitReadable(listener_, stop_)) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // The client is expected to give up during the handshake.
        timeval limit{5, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        SSL* session = SSL_new(context_);
        SSL_set_fd(session, connection);
        if (SSL_accept(session) == 1) {
            ++handshakes_;
            SSL_shutdown(session);
        }
        SSL_free(session);
        ::close(connection);
    }
}
