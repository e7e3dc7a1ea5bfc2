#pragma once
// Seeing from a test whether files were opened, and ending a wait on a named
// pipe that should never have begun.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

// Tells which of the watched files anyone opened or read since they were
// added (a link is watched as the file it names).
class FileAccessWatch {
public:
    FileAccessWatch() : events_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FileAccessWatch() { close(events_); }
    FileAccessWatch(const FileAccessWatch&) = delete;
    FileAccessWatch& operator=(const FileAccessWatch&) = delete;

    void Add(const QString& path)
    {
        const int watch = inotify_add_watch(events_, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
        ASSERT_GE(watch, 0) << "cannot watch " << path.toStdString();
        paths_.insert(watch, path);
    }

    QStringList Touched()
    {
        QStringList paths;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(events_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (!paths.contains(paths_.value(event->wd)))
                    paths << paths_.value(event->wd);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return paths;
    }

private:
    int events_;
    QMap<int, QString> paths_;
};

// Should the code under test wait in opening a named pipe for a writer, this
// opens the pipe's writing end once `patience` has passed, which ends the
// wait, and reports that it had to.
class NamedPipeWatchdog {
public:
    NamedPipeWatchdog(const QString& pipe, std::chrono::seconds patience)
        : thread_([this, name = QFile::encodeName(pipe), patience] {
              std::unique_lock lock(mutex_);
              if (finished_.wait_for(lock, patience, [this] { return done_; }))
                  return;
              // Succeeds only while a reader has the pipe open (or waits to).
              const int writer = open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (writer >= 0) {
                  hadTo_ = true;
                  close(writer);
              }
          })
    {}
    ~NamedPipeWatchdog() { HadToEndAWait(); }
    NamedPipeWatchdog(const NamedPipeWatchdog&) = delete;
    NamedPipeWatchdog& operator=(const NamedPipeWatchdog&) = delete;

    bool HadToEndAWait()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_one();
        if (thread_.joinable())
            thread_.join();
        return hadTo_;
    }

private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    bool hadTo_ = false;
    std::thread thread_;
};
