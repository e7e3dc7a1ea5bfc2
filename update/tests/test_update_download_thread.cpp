#include "LocalHttpServer.h"
#include "LocalTlsServer.h"
#include "LoopbackSocket.h"
#include "UpdateDownload.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QtGlobal>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace {

const std::string U1 = "http://example.test/setup";
const std::string U2 = "https://example.test/news.html";
const std::string List = "Quillmarrow|1.0.15|" + U1 + "|" + U2;
const TUpdateValues ListValues{"1.0.15", QString::fromStdString(U1), QString::fromStdString(U2)};
// Published before each download, to see whether it changed anything.
const TUpdateValues Earlier{"0.9", "http://earlier.test/a", "http://earlier.test/b"};

struct ReportedError {
    int code;
    bool fatal;
    bool remote;
};

// A download state that records the errors it is told about.
class RecordingDownload {
public:
    RecordingDownload()
        : state_(std::make_shared<TUpdateDownload>([this](int code, bool fatal, bool remote) {
              std::lock_guard lock(mutex_);
              errors_.push_back({code, fatal, remote});
          }))
    {
        state_->Publish(Earlier);
    }
    TUpdateDownload& State() { return *state_; }
    std::shared_ptr<TUpdateDownload> Shared() { return state_; }
    std::vector<ReportedError> Errors()
    {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    void Fetch(const std::string& url, long timeoutMs = UpdateDownloadTimeoutMs)
    {
        DownloadSecureBlackBox(*state_, QString::fromStdString(url), timeoutMs);
    }
    // Fetches on a thread of its own and tells whether the download ended
    // within 5 s. One that has not is closed (which aborts it) and awaited:
    // a lost time-out fails the test in seconds instead of holding it up.
    bool FetchEndsInSeconds(const std::string& url, long timeoutMs)
    {
        std::atomic<bool> ended{false};
        std::thread worker([&] {
            Fetch(url, timeoutMs);
            ended.store(true);
        });
        for (int i = 0; i < 500 && !ended.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool inTime = ended.load();
        state_->Close();
        worker.join();
        return inTime;
    }

private:
    std::mutex mutex_;
    std::vector<ReportedError> errors_;
    std::shared_ptr<TUpdateDownload> state_;
};

// Waits (bounded) for a condition that another thread makes true.
template <typename Condition>
bool Eventually(Condition condition)
{
    for (int i = 0; i < 500 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

const std::string PathOfList = "/Download/new_software_list.txt";

// Whether the download's thread has returned: it holds the state until then,
// and `state` is the only other holder.
bool ThreadHasReturned(const std::shared_ptr<TUpdateDownload>& state)
{
    return state.use_count() == 1;
}

struct BodyCase {
    int status;
    std::string body;
    TUpdateValues values;
};

TEST(UpdateDownload, PublishesWhatEachKindOfBodyHolds)
{
    const std::vector<BodyCase> cases = {
        {200, List, ListValues},
        {200, "QuillmarrowDesk|1.0.15|" + U1 + "|" + U2, ListValues},
        {200, List + "\r\n", ListValues},
        {200, "Quillmarrow||1.0.15|" + U1 + "|" + U2, ListValues},
        {200, "Quillmarrow\r\n1.0.15\r\n" + U1 + "\r\n" + U2, ListValues},
        {200, "Quillmarrow|1.0.15 |" + U1 + "|" + U2, {"1.0.15 ", ListValues.NewVersionURL, ListValues.InfoURL}},
        {200, "Quillmarrow|'1|2'|" + U1 + "|" + U2, {"'1|2'", ListValues.NewVersionURL, ListValues.InfoURL}},
        {200, "Quillmarrow|1.0.15", {"1.0.15", "", ""}},
        {200, "quillmarrow|1.0.15|" + U1 + "|" + U2, {}},
        {404, "<html><body><h1>Not Found</h1></body></html>", {}},
        {500, List, ListValues},  // the status is not looked at
        {200, "", Earlier},       // an empty body changes nothing
    };
    for (const BodyCase& c : cases) {
        LocalHttpServer server([&c](const std::string&) { return LocalHttpServer::Response(c.status, c.body); });
        RecordingDownload download;
        download.Fetch(server.Url(PathOfList));
        EXPECT_EQ(download.State().Values(), c.values) << c.body;
        EXPECT_TRUE(download.Errors().empty()) << c.body;
    }
}

TEST(UpdateDownload, SendsTheRequestHeaders)
{
    LocalHttpServer server([](const std::string&) { return LocalHttpServer::Response(200, List); });
    RecordingDownload download;
    download.Fetch(server.Url(PathOfList));

    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET " + PathOfList + " HTTP/1.1");
    std::map<std::string, std::string> headers;
    for (size_t line = request.find("\r\n") + 2; line < request.size();) {
        const size_t end = request.find("\r\n", line);
        const size_t colon = request.find(": ", line);
        if (end == line || colon > end)
            break;
        std::string name = request.substr(line, colon - line);
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        headers[name] = request.substr(colon + 2, end - colon - 2);
        line = end + 2;
    }
    EXPECT_EQ(headers["accept"], "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(headers["accept-language"], "it-IT,it;q=0.8,en-US;q=0.5,en;q=0.3");
    EXPECT_EQ(headers["user-agent"], "Quillmarrow");
    EXPECT_EQ(headers["host"], "127.0.0.1:" + std::to_string(server.Port()));
}

// Serves /hop/N as a redirection to /hop/N+1, and /hop/<hops> as the list.
std::optional<std::string> HopResponder(const std::string& request, int hops)
{
    const size_t start = request.find("/hop/") + 5;
    const int hop = std::stoi(request.substr(start, request.find(' ', start) - start));
    if (hop == hops)
        return LocalHttpServer::Response(200, List);
    return LocalHttpServer::Redirect("/hop/" + std::to_string(hop + 1));
}

TEST(UpdateDownload, FollowsFiveRedirectionsAndRefusesASixth)
{
    struct HopCase {
        int hops;
        TUpdateValues values;  // a sixth is a server that misbehaves: the download ends silently
    };
    for (const HopCase& c : {HopCase{5, ListValues}, HopCase{6, Earlier}}) {
        LocalHttpServer server([hops = c.hops](const std::string& r) { return HopResponder(r, hops); });
        RecordingDownload download;
        download.Fetch(server.Url("/hop/0"));
        EXPECT_EQ(download.State().Values(), c.values) << c.hops << " redirections";
        EXPECT_EQ(server.Requests().size(), 6u) << c.hops << " redirections";
        EXPECT_TRUE(download.Errors().empty()) << c.hops << " redirections";
    }
}

struct FailureCase {
    std::string name;
    // The response to the first request; {port} stands for the server's port.
    std::string firstResponse;
    // The libcurl code of the error box, or nothing when the download ends silently.
    std::optional<int> boxCode;
};

// Only the secure connection's own failures show "Error code : <curl code>
// Fatal : -1 Remote : 0"; every other failure ends the download silently.
// Either way the values stay as they were.
TEST(UpdateDownload, ShowsABoxOnlyForFailuresOfTheSecureConnection)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    const std::vector<FailureCase> cases = {
        {"redirection to https that fails its handshake",
         LocalHttpServer::Redirect("https://127.0.0.1:{port}/list.txt"), CURLE_SSL_CONNECT_ERROR},
        {"redirection to ftp", LocalHttpServer::Redirect("ftp://127.0.0.1:{port}/list.txt"), std::nullopt},
        {"redirection to file", LocalHttpServer::Redirect("file:///etc/hostname"), std::nullopt},
        {"a reply that is no HTTP", "Quillmarrow|1.0.15|a|b\r\n\r\n", std::nullopt},
        {"a reply cut short", head + "Content-Length: 100\r\n\r\n" + List, std::nullopt},
        {"a server that closes without a reply", "", std::nullopt},
        {"a negative length", head + "Content-Length: -5\r\n\r\n" + List, std::nullopt},
        {"a chunked body that breaks its encoding",
         head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + List + "\r\n0\r\n\r\n", std::nullopt},
    };
    for (const FailureCase& c : cases) {
        std::atomic<int> served{0};
        std::atomic<int> port{0};
        LocalHttpServer server([&](const std::string&) -> std::optional<std::string> {
            if (served++ > 0)
                return LocalHttpServer::Response(200, List);
            std::string first = c.firstResponse;
            const size_t placeholder = first.find("{port}");
            if (placeholder != std::string::npos)
                first.replace(placeholder, 6, std::to_string(port.load()));
            return first;
        });
        port.store(server.Port());

        RecordingDownload download;
        download.Fetch(server.Url(PathOfList));
        EXPECT_EQ(download.State().Values(), Earlier) << c.name;
        if (!c.boxCode) {
            EXPECT_TRUE(download.Errors().empty()) << c.name << ": code " << download.Errors()[0].code;
            continue;
        }
        ASSERT_EQ(download.Errors().size(), 1u) << c.name;
        EXPECT_EQ(download.Errors()[0].code, *c.boxCode) << c.name;
        EXPECT_TRUE(download.Errors()[0].fatal) << c.name;
        EXPECT_FALSE(download.Errors()[0].remote) << c.name;
    }
}

TEST(UpdateDownload, RefusesACertificateThatNoTrustedAuthorityIssued)
{
    LocalTlsServer forged;
    LocalHttpServer server([&forged](const std::string&) { return LocalHttpServer::Redirect(forged.Url(PathOfList)); });
    RecordingDownload download;
    download.Fetch(server.Url(PathOfList));
    EXPECT_EQ(download.State().Values(), Earlier);
    EXPECT_EQ(forged.CompletedHandshakes(), 0);
    ASSERT_EQ(download.Errors().size(), 1u);
    EXPECT_EQ(download.Errors()[0].code, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(download.Errors()[0].fatal);
    EXPECT_FALSE(download.Errors()[0].remote);
}

TEST(UpdateDownload, ErrorMessageWritesBooleansAsNumbers)
{
    EXPECT_EQ(DownloadErrorMessage(5, true, false), "Error code : 5 Fatal : -1 Remote : 0");
    EXPECT_EQ(DownloadErrorMessage(60, false, true), "Error code : 60 Fatal : 0 Remote : -1");
}

TEST(UpdateDownload, ReadsABodyUpToTheLimitAndNoFurther)
{
    const std::string atLimit = List + "\r\n" + std::string(MaxUpdateListBytes - List.size() - 2, ' ');
    // The bound itself is 64 KiB: the preferences file, which keeps an
    // address from the list, is sized for that.
    const std::string above64KiB = List + "\r\n" + std::string(64 * 1024 + 1 - List.size() - 2, ' ');
    const std::vector<std::pair<std::string, TUpdateValues>> cases = {
        {atLimit, ListValues},
        {atLimit + " ", {}},
        {atLimit + std::string(8 * 1024 * 1024, 'x'), {}},
        {above64KiB, {}},
    };
    for (const auto& [body, values] : cases) {
        LocalHttpServer server([&body = body](const std::string&) { return LocalHttpServer::Response(200, body); });
        RecordingDownload download;
        download.Fetch(server.Url(PathOfList));
        EXPECT_EQ(download.State().Values(), values) << body.size();
        EXPECT_TRUE(download.Errors().empty()) << body.size();
    }
}

// A listening socket whose queue of connections is full: the system drops
// every further request to connect, so a connection is never made, as with
// an address that does not answer.
class UnansweredPort {
public:
    UnansweredPort() : listener_(ListenOnLoopback(0, port_))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port_));
        for (int& filler : fillers_) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~UnansweredPort()
    {
        for (int filler : fillers_)
            ::close(filler);
        ::close(listener_);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int port_ = 0;
    int listener_;
    int fillers_[2] = {-1, -1};
};

// No answer ends the download silently within its time-out (1 s here).
TEST(UpdateDownload, EndsSilentlyWhenNothingAnswers)
{
    LocalHttpServer silent([](const std::string&) { return std::nullopt; });
    int closedPort = 0;
    {
        LocalHttpServer closed([](const std::string&) { return std::nullopt; });
        closedPort = closed.Port();
    }
    const UnansweredPort unanswered;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a server that takes the request and never answers", silent.Url(PathOfList)},
        {"a server that never completes the connection", unanswered.Url(PathOfList)},
        {"a port where nobody listens", "http://127.0.0.1:" + std::to_string(closedPort) + PathOfList},
    };
    for (const auto& [name, url] : cases) {
        RecordingDownload download;
        EXPECT_TRUE(download.FetchEndsInSeconds(url, 1000)) << name << ": the time-out did not end it";
        EXPECT_EQ(download.State().Values(), Earlier) << name;
        EXPECT_TRUE(download.Errors().empty()) << name;
    }
    EXPECT_EQ(silent.Requests().size(), 1u);
}

TEST(UpdateDownload, ClosingAbortsAStalledDownloadOnItsThread)
{
    LocalHttpServer server([](const std::string&) { return std::nullopt; });
    auto errors = std::make_shared<std::atomic<int>>(0);
    const std::shared_ptr<TUpdateDownload> state = StartUpdateDownloadThread(
        QString::fromStdString(server.Url(PathOfList)), [errors](int, bool, bool) { ++*errors; });
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 1; }));
    EXPECT_FALSE(ThreadHasReturned(state));
    state->Close();
    // The 60 s time-out is far away: only the close can end it.
    EXPECT_TRUE(Eventually([&] { return ThreadHasReturned(state); }));
    EXPECT_EQ(state->Values(), TUpdateValues{});
    EXPECT_EQ(errors->load(), 0);
}

// Records the Qt warnings of every thread while it lives.
class WarningLog {
public:
    WarningLog()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
        previous_ = qInstallMessageHandler(Record);
    }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    static std::vector<std::string> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static void Record(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtWarningMsg)
            return;
        std::lock_guard lock(mutex_);
        lines_.push_back(message.toStdString());
    }
    static inline std::mutex mutex_;
    static inline std::vector<std::string> lines_;
    QtMessageHandler previous_;
};

struct SwallowedErrorCase {
    std::string name;
    std::function<void()> raise;
    std::string warning;
};

// Nothing reaches the user, but an exception that ends the download thread
// leaves a warning behind. The error handler raises it here, as the download
// reports a forged certificate.
TEST(UpdateDownload, AnErrorThatEndsTheThreadLeavesAWarning)
{
    const std::vector<SwallowedErrorCase> cases = {
        {"a standard exception", [] { throw std::runtime_error("out of handles"); },
         "The update download ended on an error: out of handles"},
        {"anything else", [] { throw 35; }, "The update download ended on an error of unknown kind"},
    };
    const auto download = [](const SwallowedErrorCase& c) {
        LocalTlsServer forged;
        LocalHttpServer server(
            [&forged](const std::string&) { return LocalHttpServer::Redirect(forged.Url(PathOfList)); });
        const std::shared_ptr<TUpdateDownload> state = StartUpdateDownloadThread(
            QString::fromStdString(server.Url(PathOfList)), [&c](int, bool, bool) { c.raise(); });
        return Eventually([&] { return ThreadHasReturned(state); });
    };
    // An error that escaped the thread would end the test program: each case
    // runs in a child process first (started afresh, since this one has
    // threads), so that it shows as a failed check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const SwallowedErrorCase& c : cases) {
        ASSERT_EXIT(std::_Exit(download(c) ? 0 : 1), ::testing::ExitedWithCode(0), "")
            << c.name << ": the download thread must end normally";
        const WarningLog log;
        ASSERT_TRUE(download(c)) << c.name;
        EXPECT_EQ(WarningLog::Lines(), std::vector<std::string>{c.warning}) << c.name;
    }
}

TEST(UpdateDownload, NoErrorIsHandedOnOnceClosed)
{
    RecordingDownload download;
    download.State().ReportError(35, true, false);
    download.State().Close();
    download.State().ReportError(35, true, false);
    EXPECT_EQ(download.Errors().size(), 1u);
}

// Once Close has returned, the error handler is not running: a report under
// way when the program closes is waited for, since what the handler touches
// may go right after. Here the handler holds on until the test lets it go;
// Close, on a thread of its own, must not return before.
TEST(UpdateDownload, CloseWaitsForAReportUnderWay)
{
    std::atomic<bool> reporting{false};
    std::atomic<bool> mayReturn{false};
    std::atomic<bool> reported{false};
    TUpdateDownload state([&](int, bool, bool) {
        reporting.store(true);
        while (!mayReturn.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        reported.store(true);
    });
    std::thread reporter([&] { state.ReportError(35, true, false); });
    ASSERT_TRUE(Eventually([&] { return reporting.load(); }));

    std::atomic<bool> closed{false};
    std::atomic<bool> reportEndedBeforeClose{false};
    std::thread closer([&] {
        state.Close();
        reportEndedBeforeClose.store(reported.load());
        closed.store(true);
    });
    // Time for a Close that does not wait to return.
    for (int i = 0; i < 30 && !closed.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mayReturn.store(true);
    closer.join();
    reporter.join();
    EXPECT_TRUE(reportEndedBeforeClose.load()) << "Close returned while the error handler was running";
}

TEST(UpdateDownload, ReadersSeeOnlyWholeRecords)
{
    TUpdateDownload state(nullptr);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            const QString n = QString::number(i);
            state.Publish({n, n, n});
        }
        done.store(true);
    });
    while (!done.load()) {
        const TUpdateValues values = state.Values();
        ASSERT_EQ(values.NewVersion, values.NewVersionURL);
        ASSERT_EQ(values.NewVersion, values.InfoURL);
    }
    writer.join();
}

// Only http and https are fetched, whatever the address: a file or an ftp
// address (which QUILLMARROW_UPDATE_URL could name) reads nothing.
TEST(UpdateDownload, FetchesNothingButHttpAndHttps)
{
    const std::string listFile = ::testing::TempDir() + "update-list.txt";
    {
        std::ofstream file(listFile, std::ios::binary);
        file << List;
    }
    for (const std::string& address : {"file://" + listFile, std::string("ftp://127.0.0.1:9/list.txt")}) {
        RecordingDownload download;
        download.Fetch(address);
        EXPECT_EQ(download.State().Values(), Earlier) << address;
        EXPECT_TRUE(download.Errors().empty()) << address;
    }
    std::remove(listFile.c_str());
}

// The download connects directly: a proxy that the environment names, which
// libcurl would otherwise ask, is never asked.
TEST(UpdateDownload, AsksNoProxyThatTheEnvironmentNames)
{
    LocalHttpServer server([](const std::string&) { return LocalHttpServer::Response(200, List); });
    LocalHttpServer proxy([](const std::string&) {
        return LocalHttpServer::Response(200, "Quillmarrow|9.9.9|http://proxy.test/a|http://proxy.test/b");
    });
    const std::string proxyAddress = "http://127.0.0.1:" + std::to_string(proxy.Port());
    for (const char* variable : {"http_proxy", "ALL_PROXY"}) {
        setenv(variable, proxyAddress.c_str(), 1);
        RecordingDownload download;
        download.Fetch(server.Url(PathOfList));
        unsetenv(variable);
        EXPECT_EQ(download.State().Values(), ListValues) << variable;
        EXPECT_TRUE(proxy.Requests().empty()) << variable;
    }
}

TEST(UpdateDownload, AddressComesFromTheEnvironmentWhenSet)
{
    unsetenv("QUILLMARROW_UPDATE_URL");
    EXPECT_EQ(UpdateListAddress(), "http://www.quillmarrow.example/Download/new_software_list.txt");
    setenv("QUILLMARROW_UPDATE_URL", "http://127.0.0.1:9/x.txt", 1);
    EXPECT_EQ(UpdateListAddress(), "http://127.0.0.1:9/x.txt");
    unsetenv("QUILLMARROW_UPDATE_URL");
}

}  // namespace
