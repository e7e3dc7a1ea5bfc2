#pragma once
// A small HTTP server for tests, on 127.0.0.1 at a port the kernel picks.
// Each connection is served on a thread of its own (a browser may open one
// and send nothing on it): the server reads a request's head, records it, and
// sends what the responder returns. A responder that returns nothing leaves
// the connection open and silent (a stalled server) until the server stops.

#include <sys/socket.h>

#include "LoopbackSocket.h"
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer {
public:
    using Responder = std::function<std::optional<std::string>(const std::string& request)>;

    explicit LocalHttpServer(Responder responder) : responder_(std::move(responder))
    {
        listener_ = ListenOnLoopback(16, port_);
        thread_ = std::thread([this] { Serve(); });
    }

    ~LocalHttpServer()
    {
        stop_.store(true);
        thread_.join();
        for (std::thread& connection : connections_)
            connection.join();
        ::close(listener_);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // A complete response that closes the connection.
    static std::string Response(int status, const std::string& body,
                                const std::string& extraHeaders = "")
    {
        return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: text/plain\r\n" +
               "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
               extraHeaders + "\r\n" + body;
    }
    static std::string Redirect(const std::string& location)
    {
        return Response(302, "moved", "Location: " + location + "\r\n");
    }

private:
    void Serve()
    {
        while (WaitReadable(listener_, stop_)) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                connections_.emplace_back([this, connection] { Answer(connection); });
        }
    }

    void Answer(int connection)
    {
        std::string request;
        char buffer[4096];
        // A request that is no HTTP (a TLS handshake) is answered at once.
        while (request.find("\r\n\r\n") == std::string::npos &&
               (request.empty() || (request[0] >= 'A' && request[0] <= 'Z')) &&
               WaitReadable(connection, stop_)) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
        }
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
            while (WaitReadable(connection, stop_) && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(connection);
            return;
        }
        for (size_t sent = 0; sent < response->size();) {
            const ssize_t put =
                ::send(connection, response->data() + sent, response->size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += static_cast<size_t>(put);
        }
        ::shutdown(connection, SHUT_WR);
        ::close(connection);
    }

    Responder responder_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::thread> connections_;  // touched by the accepting thread only
    std::thread thread_;
};
