#pragma once
// The update list download: one GET over HTTP on a detached worker thread at
// start. The thread shares only a TUpdateDownload with the windows; closing
// it (at exit) aborts the transfer and stops every later hand-over, so exit
// never waits and a late download touches nothing that is gone.

#include "UpdateList.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TUpdateDownload {
public:
    // Called on the download thread for a failure of the secure connection
    // or its certificate, the one kind the user is told about; it must not
    // block and must not touch a window.
    using ErrorHandler = std::function<void(int ErrorCode, bool Fatal, bool Remote)>;

    explicit TUpdateDownload(ErrorHandler onError);

    // The published values; any thread.
    TUpdateValues Values() const;
    void Publish(const TUpdateValues& values);

    // From now on the transfer aborts and no error is handed on. Once Close
    // has returned, the error handler is not running and will not run again.
    void Close();
    bool Closed() const { return closed_.load(); }

    void ReportError(int ErrorCode, bool Fatal, bool Remote);

private:
    mutable std::mutex mutex_;
    TUpdateValues values_;
    ErrorHandler onError_;
    std::atomic<bool> closed_{false};
};

// How long connecting, or a transfer that receives nothing, may take.
inline constexpr long UpdateDownloadTimeoutMs = 60000;
// A body larger than this is not a list; reading stops there.
inline constexpr qsizetype MaxUpdateListBytes = 64 * 1024;

// The list's address: QUILLMARROW_UPDATE_URL when set, else the program's site.
QString UpdateListAddress();

// Fetches the list at address and publishes what it holds into state. Returns
// when the transfer has ended. A failure of the secure connection or its
// certificate is reported through state; every other failure ends it
// silently.
void DownloadSecureBlackBox(TUpdateDownload& state, const QString& address, long timeoutMs = UpdateDownloadTimeoutMs);

// Starts the download on a detached thread that holds its own reference. An
// exception that ends the thread is not shown to the user; it leaves a
// warning (qWarning) with its message.
std::shared_ptr<TUpdateDownload> StartUpdateDownloadThread(const QString& address,
                                                           TUpdateDownload::ErrorHandler onError,
                                                           long timeoutMs = UpdateDownloadTimeoutMs);

// "Error code : 5 Fatal : -1 Remote : 0"
QString DownloadErrorMessage(int ErrorCode, bool Fatal, bool Remote);

// The download whose values the notice and the news window read; set on the
// user-interface thread when the download starts.
void SetCurrentUpdateDownload(std::shared_ptr<TUpdateDownload> download);
std::shared_ptr<TUpdateDownload> CurrentUpdateDownload();
// The current download's values, or empty values when none was started.
TUpdateValues PublishedUpdateValues();
