// The standard descriptors at start: each closed one is opened on the null device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plt_process.h"

namespace
{

// 1 when _descriptor is open on the null device with the access given.
bool OnNullDevice(int _descriptor, int _access)
{
    struct stat null = {};
    struct stat open = {};
    if (stat("/dev/null", &null) != 0 || fstat(_descriptor, &open) != 0)
        return false;
    const int flags = fcntl(_descriptor, F_GETFL);
    return S_ISCHR(open.st_mode) && open.st_rdev == null.st_rdev && (flags & O_ACCMODE) == _access;
}

// Runs the opening in a child with the descriptors of _closed closed (bit n: descriptor n) and
// answers its exit status: 0 when every closed one is on the null device with its access, the
// open ones kept, the count right and the next file opened taking number 3.
int RunWithClosed(u32 _closed)
{
    const pid_t child = fork();
    if (child == 0) {
        struct stat before[3] = {};
        for (int descriptor = 0; descriptor <= 2; ++descriptor) {
            if (_closed & (1u << descriptor))
                close(descriptor);
            else if (fstat(descriptor, &before[descriptor]) != 0)
                _exit(10);
        }
        u32 expected = 0;
        for (int descriptor = 0; descriptor <= 2; ++descriptor)
            expected += (_closed >> descriptor) & 1u;
        if (PLT_OpenStandardDescriptors() != expected)
            _exit(11);
        for (int descriptor = 0; descriptor <= 2; ++descriptor) {
            if (_closed & (1u << descriptor)) {
                if (!OnNullDevice(descriptor, descriptor == 0 ? O_RDONLY : O_WRONLY))
                    _exit(20 + descriptor);
                continue;
            }
            struct stat after = {};
            if (fstat(descriptor, &after) != 0 || after.st_ino != before[descriptor].st_ino ||
                after.st_dev != before[descriptor].st_dev)
                _exit(30 + descriptor);
        }
        // Whatever else the process holds open, no later file takes a standard descriptor.
        const int next = open("/dev/null", O_RDONLY);
        _exit(next > 2 ? 0 : 40);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(ProcessTest, EveryClosedStandardDescriptorIsOpenedOnTheNullDevice)
{
    // Each alone, the three together, and two with the one between them open.
    for (u32 closed : {1u, 2u, 4u, 7u, 5u, 0u})
        EXPECT_EQ(0, RunWithClosed(closed)) << "closed descriptors (bits): " << closed;
}

}  // namespace
