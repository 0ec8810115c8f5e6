// A driver file someone left in the folder the program was started from: loading it
// runs its constructor, which leaves a mark there.
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void LeaveMark()
{
    const int fd = ::open("planted-driver-ran", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

extern "C" __attribute__((visibility("default"))) int Open()
{
    return 1;
}
