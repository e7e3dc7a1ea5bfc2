#pragma once
// Certificates made for the tests' TLS server: a certificate authority of
// the tests' own, the server certificates it issues, and self-signed ones.

#include <openssl/types.h>

#include <memory>
#include <string>

struct TX509Deleter {
    void operator()(X509* certificate) const;
};
struct TKeyDeleter {
    void operator()(EVP_PKEY* key) const;
};
using TCertificatePtr = std::unique_ptr<X509, TX509Deleter>;
using TKeyPtr = std::unique_ptr<EVP_PKEY, TKeyDeleter>;

// What a TLS server presents: its certificate, and the key that proves it.
struct TTlsIdentity {
    TCertificatePtr Certificate;
    TKeyPtr Key;
};

// What a server certificate says: the names it is issued for, as a subject
// alternative name ("IP:127.0.0.1", "DNS:www.example.test"), and when it is
// valid, in seconds from now.
struct TCertificateTerms {
    std::string SubjectAltName = "IP:127.0.0.1";
    long ValidFromSeconds = -3600;
    long ValidUntilSeconds = 86400;
};

// A certificate that no authority issued.
TTlsIdentity SelfSignedIdentity(const TCertificateTerms& terms = {});

// A certificate authority made for the tests: a fresh key and a
// self-signed authority certificate.
class TestAuthority {
public:
    TestAuthority();

    // The authority's certificate in PEM form, as a trust store lists it.
    std::string CertificatePem() const;
    // A server certificate issued by this authority.
    TTlsIdentity Issue(const TCertificateTerms& terms) const;

private:
    TTlsIdentity identity_;
};
