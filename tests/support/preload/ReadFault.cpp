// An LD_PRELOAD module that makes one file unreadable from a given byte on, as a bad sector does: every read that
// covers that byte fails with EIO. TIDEMARK_READ_FAULT="<path suffix>:<byte offset>[,...]" names each file by the
// end of its path. Only the read calls Qt and the app use are covered.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Whether one "suffix:offset" entry of the list names this file and the read covers its bad byte.
bool entryCovers(const char* entry, size_t entryLength, const char* path, size_t pathLength, off_t offset,
                 size_t count) {
    const char* colon = static_cast<const char*>(memrchr(entry, ':', entryLength));
    if (!colon)
        return false;
    const size_t suffixLength = size_t(colon - entry);
    if (pathLength < suffixLength || std::strncmp(path + pathLength - suffixLength, entry, suffixLength) != 0)
        return false;
    const long long bad = std::atoll(colon + 1);
    return offset <= bad && bad < offset + off_t(count);
}

bool coversBadByte(int fd, off_t offset, size_t count) {
    const char* faults = std::getenv("TIDEMARK_READ_FAULT");
    if (!faults || count == 0 || offset < 0)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    for (const char* entry = faults; *entry;) {
        const char* end = std::strchr(entry, ',');
        const size_t entryLength = end ? size_t(end - entry) : std::strlen(entry);
        if (entryCovers(entry, entryLength, path, size_t(length), offset, count))
            return true;
        entry += entryLength + (end ? 1 : 0);
    }
    return false;
}

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    if (coversBadByte(fd, lseek(fd, 0, SEEK_CUR), count)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (coversBadByte(fd, offset, count)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    if (coversBadByte(fd, off_t(offset), count)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count, offset);
}
}
