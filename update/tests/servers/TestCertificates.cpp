/*
 * Builds P-256 keys and X.509 v3 certificates in memory with OpenSSL. MakeCertificate sets the
 * common fields and key identifiers. ServerIdentity adds the server extensions and signs, with the
 * issuer's key or the certificate's own. TestAuthority makes a self-signed CA certificate and
 * issues server certificates through the same ServerIdentity path. Each failure that is checked
 * goes through Require, which throws std::runtime_error.
 */
#include "TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

void TX509Deleter::operator()(X509* certificate) const
{
    X509_free(certificate);
}

void TKeyDeleter::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}

namespace {

void Require(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(std::string("test certificates: cannot ") + what);
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Naming both the issuer and the subject lets the "hash" and "keyid" values find the right
    // public keys.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Require(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "add an extension");
    // X509_add_ext stores a copy of the extension, so the original is freed here.
    X509_EXTENSION_free(extension);
}

// A version 3 certificate for `key` named `commonName`, valid over the
// given seconds from now, whose issuer is `issuer` (the certificate
// itself when null); the caller adds its own extensions and signs it.
TCertificatePtr MakeCertificate(EVP_PKEY* key, const std::string& commonName, long validFrom, long validUntil,
                                X509* issuer)
{
    TCertificatePtr certificate(X509_new());
    Require(certificate != nullptr, "make a certificate");
    X509* made = certificate.get();
    // Version numbers are stored zero-based, so 2 means version 3, which is needed for extensions.
    X509_set_version(made, 2);
    // Every certificate made here has serial number 1.
    ASN1_INTEGER_set(X509_get_serialNumber(made), 1);
    // Offsets count from now. For example, -3600 and 86400 make a certificate valid from an hour
    // ago until a day ahead.
    X509_gmtime_adj(X509_getm_notBefore(made), validFrom);
    X509_gmtime_adj(X509_getm_notAfter(made), validUntil);
    X509_set_pubkey(made, key);
    X509_NAME* name = X509_get_subject_name(made);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    // A self-signed certificate names itself as issuer and signer.
    X509* signer = issuer != nullptr ? issuer : made;
    X509_set_issuer_name(made, X509_get_subject_name(signer));
    // The subject key id is hashed from the public key set above. The authority key id then copies
    // the signer's subject key id, so this order matters; for a self-signed certificate it is the
    // certificate's own id.
    AddExtension(made, signer, NID_subject_key_identifier, "hash");
    AddExtension(made, signer, NID_authority_key_identifier, "keyid:always");
    return certificate;
}

TKeyPtr MakeKey()
{
    TKeyPtr key(EVP_EC_gen("P-256"));
    Require(key != nullptr, "make a key");
    return key;
}

// A server certificate on those terms, signed by `issuerKey` as `issuer`
// (self-signed when both are null).
TTlsIdentity ServerIdentity(const TCertificateTerms& terms, X509* issuer, EVP_PKEY* issuerKey)
{
    // The key comes first because the certificate needs its public key. A self-signed certificate
    // also signs with it.
    TTlsIdentity identity{nullptr, MakeKey()};
    EVP_PKEY* signingKey = issuerKey != nullptr ? issuerKey : identity.Key.get();
    identity.Certificate = MakeCertificate(identity.Key.get(), "Quill Marrow test server", terms.ValidFromSeconds,
                                           terms.ValidUntilSeconds, issuer);
    X509* certificate = identity.Certificate.get();
    AddExtension(certificate, issuer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, issuer, NID_key_usage, "critical,digitalSignature");
    AddExtension(certificate, issuer, NID_ext_key_usage, "serverAuth");
    AddExtension(certificate, issuer, NID_subject_alt_name, terms.SubjectAltName);
    // Signing happens last because the signature covers every extension. X509_sign returns the
    // signature's size, so anything above 0 means success.
    Require(X509_sign(certificate, signingKey, EVP_sha256()) > 0, "sign a server certificate");
    return identity;
}

}  // namespace

TTlsIdentity SelfSignedIdentity(const TCertificateTerms& terms)
{
    return ServerIdentity(terms, nullptr, nullptr);
}

TestAuthority::TestAuthority() : identity_{nullptr, MakeKey()}
{
    // The authority is valid from a day ago to a day ahead, which spans the default terms of any
    // server certificate it issues.
    identity_.Certificate = MakeCertificate(identity_.Key.get(), "Quill Marrow test authority", -86400, 86400, nullptr);
    X509* certificate = identity_.Certificate.get();
    // CA:TRUE together with keyCertSign is what lets a verifier accept this certificate as the
    // issuer of server certificates.
    AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    Require(X509_sign(certificate, identity_.Key.get(), EVP_sha256()) > 0, "sign the authority's certificate");
}

std::string TestAuthority::CertificatePem() const
{
    BIO* memory = BIO_new(BIO_s_mem());
    Require(memory != nullptr && PEM_write_bio_X509(memory, identity_.Certificate.get()) == 1,
            "write the authority's certificate");
    char* data = nullptr;
    // data points into the BIO's own buffer, so it is copied into pem before BIO_free.
    const long length = BIO_get_mem_data(memory, &data);
    std::string pem(data, static_cast<std::size_t>(length));
    BIO_free(memory);
    return pem;
}

TTlsIdentity TestAuthority::Issue(const TCertificateTerms& terms) const
{
    // The issuer name and authority key id come from the authority's certificate, and the
    // signature from its key.
    return ServerIdentity(terms, identity_.Certificate.get(), identity_.Key.get());
}
