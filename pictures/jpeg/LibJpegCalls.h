#pragma once
// What the JPEG reader and writer share in calling libjpeg: its errors end
// in a longjmp, and its objects must be destroyed however a call ends.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// Runs libjpeg calls whose error exit jumps to `jump`; false when libjpeg
// stopped them.
template <typename Steps>
bool JpegCallsEnd(std::jmp_buf& jump, Steps&& steps)
{
    if (setjmp(jump))
        return false;
    steps();
    return true;
}

// Destroys a libjpeg decoder or encoder when it leaves the scope.
template <typename Info>
class JpegObjectGuard {
public:
    explicit JpegObjectGuard(Info& info) : info_(info) {}
    JpegObjectGuard(const JpegObjectGuard&) = delete;
    JpegObjectGuard& operator=(const JpegObjectGuard&) = delete;
    ~JpegObjectGuard() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&info_)); }

private:
    Info& info_;
};
