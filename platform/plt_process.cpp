// The process's standard descriptors at start.
#include "plt_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

u32 PLT_OpenStandardDescriptors()
{
    u32 opened = 0;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Not close-on-exec: a child the program starts gets the same three.
        const int null = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (null < 0)
            continue;
        // open takes the lowest free number, which is this one as the lower ones are open; a
        // lower one that could not be opened leaves it elsewhere, and it is moved.
        if (null != descriptor) {
            const int moved = dup2(null, descriptor);
            close(null);
            if (moved != descriptor)
                continue;
        }
        ++opened;
    }
    return opened;
}
