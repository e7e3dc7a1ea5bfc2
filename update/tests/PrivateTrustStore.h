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
