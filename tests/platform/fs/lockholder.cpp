// lockholder flock|shared|ofd FILE
// Takes the named lock on FILE, writes "locked" and holds it until stdin closes.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const bool ofd = std::strcmp(argv[1], "ofd") == 0;
    const int fd = ::open(argv[2], ofd ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return 3;
    int rc = 0;
    if (ofd) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    } else {
        rc = ::flock(fd, std::strcmp(argv[1], "shared") == 0 ? LOCK_SH : LOCK_EX);
    }
    if (rc != 0)
        return 4;
    std::puts("locked");
    std::fflush(stdout);
    char buffer[64];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
