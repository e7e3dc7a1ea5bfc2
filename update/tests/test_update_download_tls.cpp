// The download's checks of the secure connection that a redirection to
// https leads to, against certificates of an authority that only this test
// program trusts: the program checks certificates against the system's
// trust store, which this program, before anything else, replaces for
// itself alone (PrivateTrustStore.h).

#include "LocalHttpServer.h"
#include "LocalTlsServer.h"
#include "PrivateTrustStore.h"
#include "TestCertificates.h"
#include "UpdateDownload.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The values as a failed check shows them.
void PrintTo(const TUpdateValues& values, std::ostream* out)
{
    *out << "{" << values.NewVersion.toStdString() << " | " << values.NewVersionURL.toStdString() << " | "
         << values.InfoURL.toStdString() << "}";
}

namespace {

const TestAuthority* Authority = nullptr;
// Why the test authority could not be trusted; empty when it is.
std::string TrustFailure;

const std::string SecureList = "Quillmarrow|1.0.16|https://secure.test/setup|https://secure.test/news.html";
const TUpdateValues SecureListValues{"1.0.16", "https://secure.test/setup", "https://secure.test/news.html"};
const TUpdateValues Before{"0.8", "http://before.test/a", "http://before.test/b"};

constexpr long Day = 86400;

struct CertificateCase {
    const char* name;
    std::function<TTlsIdentity()> identity;
    bool trusted;
};

// Only a certificate that a trusted authority issued for the address, and
// that is valid now, is accepted. Any other ends the download with the
// error box of a failed secure connection, and the values stay.
TEST(SecureDownload, AcceptsOnlyAValidCertificateForTheAddressFromATrustedAuthority)
{
    // A failure, not a skip: the checks would otherwise go untested unseen.
    // The CI machine runs the tests as root, which may always make the
    // namespace.
    ASSERT_TRUE(TrustFailure.empty())
        << "THE CERTIFICATE CHECKS WERE NOT TESTED: the test authority could not be put in place of the trust "
           "store ("
        << TrustFailure
        << "). This test needs a mount namespace of its own: run it as root with CAP_SYS_ADMIN, or as a user "
           "where unprivileged user namespaces are allowed.";
    const TestAuthority& authority = *Authority;
    const std::vector<CertificateCase> cases = {
        {"issued for 127.0.0.1", [&] { return authority.Issue({}); }, true},
        {"issued for another host name", [&] { return authority.Issue({"DNS:www.quillmarrow.example"}); }, false},
        {"issued for another address", [&] { return authority.Issue({"IP:127.0.0.2"}); }, false},
        {"expired",
         [&] {
             return authority.Issue({"IP:127.0.0.1", -2 * Day, -Day});
         },
         false},
        {"not yet valid",
         [&] {
             return authority.Issue({"IP:127.0.0.1", Day, 2 * Day});
         },
         false},
        {"self-signed", [] { return SelfSignedIdentity(); }, false},
    };
    for (const CertificateCase& c : cases) {
        LocalTlsServer secure(c.identity(), LocalHttpServer::Response(200, SecureList));
        LocalHttpServer plain([&secure](const std::string&) { return LocalHttpServer::Redirect(secure.Url("/list")); });
        std::vector<std::string> boxes;
        TUpdateDownload state([&boxes](int code, bool fatal, bool remote) {
            boxes.push_back(DownloadErrorMessage(code, fatal, remote).toStdString());
        });
        state.Publish(Before);
        DownloadSecureBlackBox(state, QString::fromStdString(plain.Url("/Download/new_software_list.txt")));
        if (c.trusted) {
            EXPECT_EQ(state.Values(), SecureListValues) << c.name;
            EXPECT_EQ(boxes, std::vector<std::string>{}) << c.name;
            EXPECT_EQ(secure.AnsweredRequests(), 1) << c.name;
            EXPECT_EQ(secure.Protocols(), std::vector<std::string>{"http/1.1"})
                << c.name << ": the download speaks HTTP/1.1, also where the server offers HTTP/2";
        } else {
            EXPECT_EQ(state.Values(), Before) << c.name;
            EXPECT_EQ(boxes, std::vector<std::string>{"Error code : 60 Fatal : -1 Remote : 0"}) << c.name;
            EXPECT_EQ(secure.AnsweredRequests(), 0) << c.name << ": the request must not be sent";
        }
    }
}

// A trust store that cannot be read fails the secure connection before its
// handshake: the box shows curl's code for it (77), the values stay and no
// request is sent.
TEST(SecureDownload, AnUnreadableTrustStoreShowsItsOwnErrorBox)
{
    ASSERT_TRUE(TrustFailure.empty()) << "the test authority could not be put in place of the trust store ("
                                      << TrustFailure << ")";
    LocalTlsServer secure(Authority->Issue({}), LocalHttpServer::Response(200, SecureList));
    LocalHttpServer plain([&secure](const std::string&) { return LocalHttpServer::Redirect(secure.Url("/list")); });
    std::vector<std::string> boxes;
    TUpdateDownload state([&boxes](int code, bool fatal, bool remote) {
        boxes.push_back(DownloadErrorMessage(code, fatal, remote).toStdString());
    });
    state.Publish(Before);
    {
        const UnreadableTrustStore unreadable;
        ASSERT_TRUE(unreadable.Failure().empty()) << unreadable.Failure();
        DownloadSecureBlackBox(state, QString::fromStdString(plain.Url("/Download/new_software_list.txt")));
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"Error code : 77 Fatal : -1 Remote : 0"});
    EXPECT_EQ(state.Values(), Before);
    EXPECT_EQ(secure.AnsweredRequests(), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: the authority, and the trust store that
    // holds it alone.
    const TestAuthority authority;
    Authority = &authority;
    TrustFailure = TrustOnlyInThisProcess(authority.CertificatePem());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
