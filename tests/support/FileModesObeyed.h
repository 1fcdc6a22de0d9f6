#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qxtest
{

// While it lives, the calling thread is held to file modes as any user is, also when the tests run as root
// (whose capabilities otherwise read and write past them): for tests of unreadable files and read-only
// folders. Other threads keep their capabilities.
class FileModesObeyed
{
public:
    FileModesObeyed()
    {
        if (::syscall(SYS_capget, &mHeader, mSaved) != 0)
        {
            return;
        }
        __user_cap_data_struct lowered[2] = {mSaved[0], mSaved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        mLowered = ::syscall(SYS_capset, &mHeader, lowered) == 0;
    }
    ~FileModesObeyed()
    {
        if (mLowered)
        {
            ::syscall(SYS_capset, &mHeader, mSaved);
        }
    }
    FileModesObeyed(const FileModesObeyed&) = delete;
    FileModesObeyed& operator=(const FileModesObeyed&) = delete;

private:
    __user_cap_header_struct mHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct mSaved[2]{};
    bool mLowered = false;
};

} // namespace qxtest
