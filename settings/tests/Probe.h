#pragma once
// A running settings_probe (a second process using the preferences) whose
// standard output the test reads.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class Probe {
public:
    struct Options {
        // NAME=VALUE entries that replace or add to the test's environment.
        QStringList environment;
        // What the probe finds on its standard input (at most a pipe's
        // capacity); when empty, it shares the test's.
        QByteArray input;
    };

    explicit Probe(const QStringList& args, const Options& options = {})
    {
        int outputEnds[2], inputEnds[2] = {-1, -1};
        if (pipe(outputEnds) != 0 || (!options.input.isEmpty() && pipe(inputEnds) != 0))
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outputEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, outputEnds[0]);
        if (inputEnds[0] >= 0) {
            posix_spawn_file_actions_adddup2(&actions, inputEnds[0], STDIN_FILENO);
            posix_spawn_file_actions_addclose(&actions, inputEnds[1]);
            if (write(inputEnds[1], options.input.constData(), size_t(options.input.size())) != options.input.size())
                throw std::runtime_error("input too large for the pipe");
        }
        std::vector<QByteArray> argStorage{QByteArray(SETTINGS_PROBE)};
        for (const QString& arg : args)
            argStorage.push_back(arg.toUtf8());
        std::vector<QByteArray> envStorage = Environment(options.environment);
        const int spawned = posix_spawn(&pid_, SETTINGS_PROBE, &actions, nullptr, Pointers(argStorage).data(),
                                        Pointers(envStorage).data());
        posix_spawn_file_actions_destroy(&actions);
        close(outputEnds[1]);
        for (int end : inputEnds) {
            if (end >= 0)
                close(end);
        }
        output_ = outputEnds[0];
        if (spawned != 0)
            throw std::runtime_error("posix_spawn");
    }
    ~Probe()
    {
        if (pid_ > 0)
            KillNow();
        close(output_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Reads until the probe closes its output, the text holds `until`, or
    // `patience` has passed (TimedOut() then tells).
    QByteArray Read(const QByteArray& until = QByteArray(),
                    std::chrono::milliseconds patience = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        QByteArray text;
        char buffer[4096];
        while (until.isEmpty() || !text.contains(until)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{output_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, int(left.count())) == 0) {
                timedOut_ = true;
                break;
            }
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, n);
        }
        return text;
    }
    bool TimedOut() const { return timedOut_; }

    // The exit code, or -1 when a signal ended the probe.
    int Wait()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void KillNow()
    {
        kill(pid_, SIGKILL);
        Wait();
    }

private:
    static std::vector<QByteArray> Environment(const QStringList& changes)
    {
        std::vector<QByteArray> entries;
        for (char** entry = environ; *entry; ++entry) {
            const QByteArray text(*entry);
            const QByteArray name = text.left(text.indexOf('=') + 1);
            bool replaced = false;
            for (const QString& change : changes)
                replaced = replaced || change.toUtf8().startsWith(name);
            if (!replaced)
                entries.push_back(text);
        }
        for (const QString& change : changes)
            entries.push_back(change.toUtf8());
        return entries;
    }
    static std::vector<char*> Pointers(std::vector<QByteArray>& storage)
    {
        std::vector<char*> list;
        for (QByteArray& entry : storage)
            list.push_back(entry.data());
        list.push_back(nullptr);
        return list;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    bool timedOut_ = false;
};

// Runs the probe to its end and answers what it printed; it must end well
// within seconds.
inline QByteArray RunProbe(const QStringList& args, const Probe::Options& options = {})
{
    Probe probe(args, options);
    const QByteArray output = probe.Read(QByteArray(), std::chrono::seconds(10));
    if (probe.TimedOut()) {
        ADD_FAILURE() << "settings_probe " << args.join(' ').toStdString() << " did not end within 10 s";
        probe.KillNow();
        return output;
    }
    EXPECT_EQ(probe.Wait(), 0) << args.join(' ').toStdString();
    return output;
}

// Options for a probe into which the test's interposer library is preloaded,
// with its `settings` (NAME=VALUE). AddressSanitizer wants its own library
// first and is told that this order is meant.
inline Probe::Options Interposed(const QStringList& settings, const QByteArray& input = QByteArray())
{
    QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
    sanitizer += (sanitizer.isEmpty() ? "" : ":") + QByteArray("verify_asan_link_order=0");
    Probe::Options options;
    options.environment = QStringList{QStringLiteral("LD_PRELOAD=" SETTINGS_INTERPOSER),
                                      QStringLiteral("ASAN_OPTIONS=") + QString::fromUtf8(sanitizer)} +
                          settings;
    options.input = input;
    return options;
}
