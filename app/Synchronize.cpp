#include "Synchronize.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace {

// One waiting call. It lives on the caller's stack; the caller leaves only
// after the user-interface thread has marked it done under the lock.
struct PendingCall {
    const std::function<void()>* procedure = nullptr;
    std::exception_ptr error;
    bool done = false;
    std::condition_variable finished;
};

// Every hand-over goes through this queue under a standard mutex, so the
// ordering between the two threads is visible to the thread sanitizer; the
// queued Qt call carries no data, only the request to run the queue.
std::mutex queueMutex;
std::deque<PendingCall*> queue;

class HandOverReceiver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void RunPending()
    {
        std::unique_lock lock(queueMutex);
        while (!queue.empty()) {
            PendingCall* call = queue.front();
            queue.pop_front();
            lock.unlock();
            std::exception_ptr error;
            try {
                (*call->procedure)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            call->error = error;
            call->done = true;
            // Notified under the lock: the caller cannot leave (and destroy
            // the call) before this thread has released it.
            call->finished.notify_one();
        }
    }
};

// Made on the user-interface thread when the application object is built,
// before any worker thread can exist; the application owns it. Guarded by
// queueMutex once workers may run.
HandOverReceiver* receiver = nullptr;

// When the application object goes, no procedure can run any more: the
// waiting callers get an error instead of waiting for ever.
void CloseHandOvers()
{
    std::lock_guard lock(queueMutex);
    receiver = nullptr;
    for (PendingCall* call : queue) {
        call->error = std::make_exception_ptr(std::runtime_error("the application has ended"));
        call->done = true;
        call->finished.notify_one();
    }
    queue.clear();
}

void CreateReceiver()
{
    receiver = new HandOverReceiver(QCoreApplication::instance());
    qAddPostRoutine(CloseHandOvers);
}
Q_COREAPP_STARTUP_FUNCTION(CreateReceiver)

}  // namespace

void Synchronize(const std::function<void()>& procedure)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        throw std::logic_error("Synchronize needs the application object");
    if (QThread::currentThread() == app->thread()) {
        procedure();
        return;
    }
    PendingCall call;
    call.procedure = &procedure;
    std::unique_lock lock(queueMutex);
    if (receiver == nullptr)
        throw std::runtime_error("the application has ended");
    queue.push_back(&call);
    QMetaObject::invokeMethod(receiver, "RunPending", Qt::QueuedConnection);
    call.finished.wait(lock, [&] { return call.done; });
    if (call.error)
        std::rethrow_exception(call.error);
}

#include "Synchronize.moc"
