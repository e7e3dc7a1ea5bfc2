#pragma once
// A trust store of the test process's own. The download checks
// certificates against the system's trust store, at the paths that libcurl
// was built to read (Debian's libcurl names its bundle and folder at build
// time and reads no variable). To have it trust an authority of the tests,
// the process makes a mount namespace of its own, in which a fresh tmpfs
// covers the certificate folder and holds a bundle with the test authority
// alone. Nothing outside the process sees this: neither the system, nor
// other tests, nor any start of the program.

#include <string>

// Puts the authority's certificate (PEM) in place of the trust store, for
// this process alone. Call it first thing in main, before any thread
// starts (a user namespace, needed when not root, takes a process of one
// thread). Returns what failed, or an empty text.
std::string TrustOnlyInThisProcess(const std::string& authorityPem);

// While it lives, the trust store that TrustOnlyInThisProcess put in place
// cannot be read: its bundle file is moved aside (in this process's mount
// namespace alone), and back when it goes.
class UnreadableTrustStore {
public:
    UnreadableTrustStore();
    ~UnreadableTrustStore();
    UnreadableTrustStore(const UnreadableTrustStore&) = delete;
    UnreadableTrustStore& operator=(const UnreadableTrustStore&) = delete;

    // What kept the bundle in place; empty once it is aside.
    const std::string& Failure() const { return failure_; }

private:
    std::string failure_;
};
