#include "UpdateDownload.h"

#include <curl/curl.h>

#include <QtGlobal>
#include <algorithm>
#include <exception>
#include <string_view>
#include <thread>

namespace {

// The state of one transfer, touched by the download thread only.
struct TTransfer {
    QByteArray UpdateResponse;
    bool Oversized = false;
    const TUpdateDownload* State = nullptr;
};

// A status line starts a new document (after a redirection too).
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    const size_t length = size * count;
    if (length >= 5 && std::string_view(data, 5) == "HTTP/")
        static_cast<TTransfer*>(user)->UpdateResponse.clear();
    return length;
}

size_t OnData(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t length = size * count;
    if (transfer->UpdateResponse.size() + static_cast<qsizetype>(length) > MaxUpdateListBytes) {
        transfer->Oversized = true;
        return 0;  // stops the transfer
    }
    transfer->UpdateResponse.append(data, static_cast<qsizetype>(length));
    return length;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TTransfer*>(user)->State->Closed() ? 1 : 0;
}

// The error box belongs to the secure connection: its handshake, its
// certificate and the TLS engine. Every other failure of the transfer (no
// network, a time-out, a refused redirection, a reply cut short or empty, one
// that is no HTTP, too many redirections, an exit) ends the download silently:
// a server that misbehaves must not greet the user with an error at start.
bool IsSecureConnectionFailure(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:         // 35: the handshake failed
    case CURLE_PEER_FAILED_VERIFICATION:  // 60: the certificate or its name was refused
    case CURLE_SSL_ISSUER_ERROR:          // 83: the certificate's issuer was refused
    case CURLE_SSL_INVALIDCERTSTATUS:     // 91: the certificate's status was refused
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:  // 90: the server's key was refused
    case CURLE_SSL_CIPHER:                // 59: no cipher in common
    case CURLE_SSL_CACERT_BADFILE:        // 77: the trust store cannot be read
    case CURLE_SSL_CRL_BADFILE:           // 82: the revocation list cannot be read
    case CURLE_SSL_CERTPROBLEM:           // 58: our client certificate cannot be used
    case CURLE_SSL_CLIENTCERT:            // 98: the server wants a client certificate
    case CURLE_SSL_ENGINE_NOTFOUND:       // 53: the TLS engine is missing
    case CURLE_SSL_ENGINE_SETFAILED:      // 54: the TLS engine cannot be used
    case CURLE_SSL_ENGINE_INITFAILED:     // 66: the TLS engine cannot start
    case CURLE_SSL_SHUTDOWN_FAILED:       // 80: the secure connection did not close properly
        return true;
    default:
        return false;
    }
}

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct TSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::mutex currentMutex;
std::shared_ptr<TUpdateDownload> currentDownload;

}  // namespace

TUpdateDownload::TUpdateDownload(ErrorHandler onError) : onError_(std::move(onError)) {}

TUpdateValues TUpdateDownload::Values() const
{
    std::lock_guard lock(mutex_);
    return values_;
}

void TUpdateDownload::Publish(const TUpdateValues& values)
{
    std::lock_guard lock(mutex_);
    values_ = values;
}

void TUpdateDownload::Close()
{
    std::lock_guard lock(mutex_);
    closed_.store(true);
}

void TUpdateDownload::ReportError(int ErrorCode, bool Fatal, bool Remote)
{
    std::lock_guard lock(mutex_);
    if (!closed_.load() && onError_)
        onError_(ErrorCode, Fatal, Remote);
}

QString UpdateListAddress()
{
    const QString configured = qEnvironmentVariable("QUILLMARROW_UPDATE_URL");
    return configured.isEmpty() ? QStringLiteral("http://www.quillmarrow.example/Download/new_software_list.txt")
                                : configured;
}

void DownloadSecureBlackBox(TUpdateDownload& state, const QString& address, long timeoutMs)
{
    InitCurlOnce();
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl)
        return;  // like any failure outside the secure connection: silently
    curl_slist* headerList = nullptr;
    for (const char* header : {"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
                               "Accept-Language: it-IT,it;q=0.8,en-US;q=0.5,en;q=0.3"}) {
        curl_slist* extended = curl_slist_append(headerList, header);
        if (!extended) {
            curl_slist_free_all(headerList);
            return;
        }
        headerList = extended;
    }
    const std::unique_ptr<curl_slist, TSlistDeleter> headers(headerList);

    TTransfer transfer;
    transfer.State = &state;
    const QByteArray url = address.toUtf8();
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Quillmarrow");
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    // Certificates are checked against the system's trust store (curl's
    // default, stated so it is not lost): a forged news page is what a
    // redirection to https could otherwise bring.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // A transfer that receives nothing for the time-out ends.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, std::max(1L, (timeoutMs + 999) / 1000));
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode result = curl_easy_perform(handle);
    if (result == CURLE_OK) {
        if (const std::optional<TUpdateValues> values = ParseUpdateList(transfer.UpdateResponse))
            state.Publish(*values);
    } else if (result == CURLE_WRITE_ERROR && transfer.Oversized) {
        state.Publish(TUpdateValues{});  // far too long to be a list
    } else if (IsSecureConnectionFailure(result)) {
        state.ReportError(result, true, false);
    }
}

std::shared_ptr<TUpdateDownload> StartUpdateDownloadThread(const QString& address,
                                                           TUpdateDownload::ErrorHandler onError, long timeoutMs)
{
    InitCurlOnce();
    auto state = std::make_shared<TUpdateDownload>(std::move(onError));
    std::thread([state, address, timeoutMs] {
        try {
            DownloadSecureBlackBox(*state, address, timeoutMs);
        } catch (const std::exception& error) {
            // Whatever stops the download ends it without a message to the
            // user (the values keep what was published), but not unseen.
            qWarning("The update download ended on an error: %s", error.what());
        } catch (...) {
            qWarning("The update download ended on an error of unknown kind");
        }
    }).detach();
    return state;
}

QString DownloadErrorMessage(int ErrorCode, bool Fatal, bool Remote)
{
    return QStringLiteral("Error code : %1 Fatal : %2 Remote : %3")
        .arg(ErrorCode)
        .arg(Fatal ? QStringLiteral("-1") : QStringLiteral("0"))
        .arg(Remote ? QStringLiteral("-1") : QStringLiteral("0"));
}

void SetCurrentUpdateDownload(std::shared_ptr<TUpdateDownload> download)
{
    std::lock_guard lock(currentMutex);
    currentDownload = std::move(download);
}

std::shared_ptr<TUpdateDownload> CurrentUpdateDownload()
{
    std::lock_guard lock(currentMutex);
    return currentDownload;
}

TUpdateValues PublishedUpdateValues()
{
    const std::shared_ptr<TUpdateDownload> download = CurrentUpdateDownload();
    return download ? download->Values() : TUpdateValues{};
}
