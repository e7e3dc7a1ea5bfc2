#pragma once
// A small HTTP server for tests, on 127.0.0.1 at a port the kernel picks.
// Each connection is served on a thread of its own (a browser may open one
// and send nothing on it): the server reads a request's head, records it, and
// sends what the responder returns. A responder that returns nothing leaves
// the connection open and silent (a stalled server) until the server stops.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer {
public:
    using Responder = std::function<std::optional<std::string>(const std::string& request)>;

    explicit LocalHttpServer(Responder responder);
    ~LocalHttpServer();

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const;
    std::vector<std::string> Requests() const;

    // A complete response that closes the connection.
    static std::string Response(int status, const std::string& body, const std::string& extraHeaders = "");
    static std::string Redirect(const std::string& location);

private:
    void Serve();
    void Answer(int connection);

    Responder responder_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::thread> connections_;  // touched by the accepting thread only
    std::thread thread_;
};
