/*
 * Runs a loopback HTTP server for tests. The constructor opens the listener and starts one
 * accepting thread, and that thread starts one thread per connection. Each connection thread reads
 * up to the end of the request head, stores it under mutex_ and writes back what the responder
 * returns. The destructor sets stop_, which every WaitReadable call polls, then joins all threads
 * before closing the listener.
 */
#include "LocalHttpServer.h"

#include "LoopbackSocket.h"

#include <sys/socket.h>
#include <unistd.h>

LocalHttpServer::LocalHttpServer(Responder responder) : responder_(std::move(responder))
{
    listener_ = ListenOnLoopback(16, port_);
    thread_ = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    stop_.store(true);
    // The acceptor is joined first because only it appends to connections_; after the join the
    // vector can no longer change while it is walked.
    thread_.join();
    for (std::thread& connection : connections_)
        connection.join();
    ::close(listener_);
}

std::string LocalHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LocalHttpServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string LocalHttpServer::Response(int status, const std::string& body, const std::string& extraHeaders)
{
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: text/plain\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" +
           body;
}

std::string LocalHttpServer::Redirect(const std::string& location)
{
    return Response(302, "moved", "Location: " + location + "\r\n");
}

void LocalHttpServer::Serve()
{
    while (WaitReadable(listener_, stop_)) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            connections_.emplace_back([this, connection] { Answer(connection); });
    }
}

void LocalHttpServer::Answer(int connection)
{
    // The head is read until its blank line. Any body bytes that came in the same recv stay in the
    // recorded request; nothing after that is read.
    std::string request;
    char buffer[4096];
    // A request that is no HTTP (a TLS handshake) is answered at once.
    while (request.find("\r\n\r\n") == std::string::npos &&
           (request.empty() || (request[0] >= 'A' && request[0] <= 'Z')) && WaitReadable(connection, stop_)) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        request.append(buffer, static_cast<size_t>(got));
    }
    // The peer closed, or the server stopped, before anything arrived. Nothing is recorded, so
    // Requests lists only connections that sent data.
    if (request.empty()) {
        ::close(connection);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const std::optional<std::string> response = responder_(request);
    if (!response) {
        // Silent mode never replies: it drains input until the client closes or stop_ is set.
        while (WaitReadable(connection, stop_) && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(connection);
        return;
    }
    for (size_t sent = 0; sent < response->size();) {
        // MSG_NOSIGNAL turns a write to a client that has gone into an error instead of SIGPIPE. A
        // partial send resumes at offset sent.
        const ssize_t put = ::send(connection, response->data() + sent, response->size() - sent, MSG_NOSIGNAL);
        if (put <= 0)
            break;
        sent += static_cast<size_t>(put);
    }
    ::shutdown(connection, SHUT_WR);
    ::close(connection);
}
