#pragma once
// A TLS server for tests on 127.0.0.1 at a port the kernel picks. It
// presents the certificate it is given, by default a freshly made
// self-signed one that no trust store knows (what a forged site would
// present), and counts the handshakes that succeed. Given a response, it
// reads a request's head after each handshake, counts it and answers it. It
// offers HTTP/2 before HTTP/1.1 and records what each client settled on.

#include "TestCertificates.h"

#include <openssl/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalTlsServer {
public:
    LocalTlsServer();
    explicit LocalTlsServer(TTlsIdentity identity, std::string response = {});
    ~LocalTlsServer();

    LocalTlsServer(const LocalTlsServer&) = delete;
    LocalTlsServer& operator=(const LocalTlsServer&) = delete;

    std::string Url(const std::string& path) const;
    int CompletedHandshakes() const { return handshakes_.load(); }
    int AnsweredRequests() const { return answered_.load(); }
    // The application protocol of each handshake ("h2", "http/1.1"; empty
    // when the client named none).
    std::vector<std::string> Protocols() const;

private:
    void Serve();
    void Answer(SSL* session);

    SSL_CTX* context_ = nullptr;
    std::string response_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> handshakes_{0};
    std::atomic<int> answered_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> protocols_;
    std::thread thread_;
};
