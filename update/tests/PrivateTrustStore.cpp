#include "PrivateTrustStore.h"

#include <curl/curl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The bundle that TrustOnlyInThisProcess wrote; empty until it has.
std::filesystem::path privateBundle;

std::filesystem::path AsideName(const std::filesystem::path& bundle)
{
    return bundle.string() + ".aside";
}

std::string Failed(const std::string& step)
{
    return step + ": " + std::strerror(errno);
}

bool WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Where libcurl looks for trusted certificates when a program names none:
// a bundle file and a folder, either of which may be unset.
struct TTrustStorePaths {
    std::filesystem::path Bundle;
    std::filesystem::path Folder;
};

TTrustStorePaths CurlTrustStore()
{
    TTrustStorePaths paths;
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return paths;
    char* bundle = nullptr;
    char* folder = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle != nullptr)
        paths.Bundle = bundle;
    if (curl_easy_getinfo(curl, CURLINFO_CAPATH, &folder) == CURLE_OK && folder != nullptr)
        paths.Folder = folder;
    curl_easy_cleanup(curl);
    return paths;
}

// A mount namespace of this process's own, whose mounts reach nothing
// outside it. Root makes one directly; any other user first makes a user
// namespace that maps only itself.
std::string EnterPrivateMountNamespace()
{
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0)
            return Failed("unshare(CLONE_NEWNS)");
    } else {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return Failed("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
        if (!WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return Failed("mapping the user into the user namespace");
    }
    // Without this, a mount below a shared mount would propagate to the
    // system's own namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Failed("making every mount private");
    return {};
}

}  // namespace

std::string TrustOnlyInThisProcess(const std::string& authorityPem)
{
    const TTrustStorePaths store = CurlTrustStore();
    if (store.Bundle.empty() && store.Folder.empty())
        return "libcurl names no trust store of its own";
    if (std::string failure = EnterPrivateMountNamespace(); !failure.empty())
        return failure;

    // A fresh tmpfs over the folder (or over the bundle's folder) hides the
    // system's certificates and holds the authority's.
    const std::filesystem::path folder = store.Folder.empty() ? store.Bundle.parent_path() : store.Folder;
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        return Failed("mounting a tmpfs over " + folder.string());
    const std::filesystem::path authority = folder / "quillmarrow-test-authority.pem";
    if (!WriteFile(authority, authorityPem))
        return Failed("writing " + authority.string());
    if (!store.Bundle.empty()) {
        if (store.Bundle.parent_path() == folder) {
            if (!WriteFile(store.Bundle, authorityPem))
                return Failed("writing " + store.Bundle.string());
        } else if (mount(authority.c_str(), store.Bundle.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return Failed("binding the authority over " + store.Bundle.string());
        }
        if (ReadFile(store.Bundle) != authorityPem)
            return store.Bundle.string() + " does not hold the test authority after all";
        privateBundle = store.Bundle;
    }
    return {};
}

UnreadableTrustStore::UnreadableTrustStore()
{
    if (privateBundle.empty())
        failure_ = "no bundle of the test authority is in place";
    else if (std::rename(privateBundle.c_str(), AsideName(privateBundle).c_str()) != 0)
        failure_ = Failed("moving " + privateBundle.string() + " aside");
}

UnreadableTrustStore::~UnreadableTrustStore()
{
    if (failure_.empty())
        std::rename(AsideName(privateBundle).c_str(), privateBundle.c_str());
}
