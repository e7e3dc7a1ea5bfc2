/*
 * Serves TLS on one accepting thread, one connection at a time: handshake, record the ALPN choice,
 * answer if a response was given, then shut the session down. The constructor loads the identity
 * into context_ and throws if that fails. The destructor stops and joins the loop before freeing
 * context_. The counters are atomic and protocols_ is guarded by mutex_, because the test thread
 * reads them while Serve writes them.
 */
#include "LocalTlsServer.h"

#include "LoopbackSocket.h"

#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace {

// Takes HTTP/2 when the client offers it, as a real server would, else
// HTTP/1.1; a client that offers neither names no protocol.
int PreferHttp2(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* offered,
                unsigned int offeredLength, void*)
{
    // ALPN wire form puts a length byte before each name. The sizeof minus 1 leaves out the
    // terminating zero of the literal.
    static const unsigned char preferred[] = "\x02h2\x08http/1.1";
    unsigned char* chosen = nullptr;
    // Any name that both sides list counts as a match, and the server's order decides. With no
    // overlap, NOACK lets the handshake go on with no protocol.
    if (SSL_select_next_proto(&chosen, outLength, preferred, sizeof preferred - 1, offered, offeredLength) !=
        OPENSSL_NPN_NEGOTIATED)
        return SSL_TLSEXT_ERR_NOACK;
    *out = chosen;
    return SSL_TLSEXT_ERR_OK;
}

}  // namespace

// The default response is empty, so this server only counts handshakes and never reads a request.
LocalTlsServer::LocalTlsServer() : LocalTlsServer(SelfSignedIdentity()) {}

LocalTlsServer::LocalTlsServer(TTlsIdentity identity, std::string response) : response_(std::move(response))
{
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_ || SSL_CTX_use_certificate(context_, identity.Certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context_, identity.Key.get()) != 1) {
        SSL_CTX_free(context_);
        throw std::runtime_error("test server: cannot set up TLS");
    }
    SSL_CTX_set_alpn_select_cb(context_, PreferHttp2, nullptr);
    // Connections are handled in turn, so clients waiting for their turn queue in a backlog of 4.
    listener_ = ListenOnLoopback(4, port_);
    thread_ = std::thread([this] { Serve(); });
}

std::vector<std::string> LocalTlsServer::Protocols() const
{
    std::lock_guard lock(mutex_);
    return protocols_;
}

LocalTlsServer::~LocalTlsServer()
{
    stop_.store(true);
    // Serve uses context_ and listener_, so its thread must end before either is released.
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
    // A client that closes early must not end the test program: a write to
    // its connection fails instead of raising SIGPIPE, which goes to this
    // thread and stays pending while blocked.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (WaitReadable(listener_, stop_)) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // A client that refuses the certificate gives up during the handshake.
        timeval limit{5, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        // The 5 s receive limit also bounds SSL_read in Answer. A silent client therefore frees
        // the loop to see stop_ again.
        SSL* session = SSL_new(context_);
        SSL_set_fd(session, connection);
        if (SSL_accept(session) == 1) {
            const unsigned char* protocol = nullptr;
            unsigned int length = 0;
            SSL_get0_alpn_selected(session, &protocol, &length);
            {
                std::lock_guard lock(mutex_);
                // When no protocol was chosen, length is 0 and an empty entry is stored.
                protocols_.emplace_back(reinterpret_cast<const char*>(protocol), length);
            }
            ++handshakes_;
            Answer(session);
            SSL_shutdown(session);
        }
        SSL_free(session);
        ::close(connection);
    }
}

void LocalTlsServer::Answer(SSL* session)
{
    // With no configured response, the connection ends right after the handshake and nothing is
    // counted in answered_.
    if (response_.empty())
        return;
    std::string request;
    char buffer[4096];
    // A read that fails or times out before the blank line returns without counting the request.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const int got = SSL_read(session, buffer, sizeof buffer);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<size_t>(got));
    }
    ++answered_;
    // The request is counted before the single write is sent.
    SSL_write(session, response_.data(), static_cast<int>(response_.size()));
}
