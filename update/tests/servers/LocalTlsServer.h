#pragma once
// A TLS server for tests on 127.0.0.1 at a port the kernel picks, with a
// freshly made self-signed certificate that no trust store knows: what a
// forged site would present. It counts the handshakes that succeed.

#include <openssl/types.h>

#include <atomic>
#include <string>
#include <thread>

class LocalTlsServer {
public:
    LocalTlsServer();
    ~LocalTlsServer();

    LocalTlsServer(const LocalTlsServer&) = delete;
    LocalTlsServer& operator=(const LocalTlsServer&) = delete;

    std::string Url(const std::string& path) const;
    int CompletedHandshakes() const { return handshakes_.load(); }

private:
    void Serve();

    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> handshakes_{0};
    std::thread thread_;
};
