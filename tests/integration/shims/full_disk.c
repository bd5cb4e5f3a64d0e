/* A full disk for chosen files, preloaded (LD_PRELOAD) into a test's
 * process. $KIVO_FULL_DISK lists "suffix:room" pairs separated by commas:
 * write() to a file whose path ends in a suffix succeeds only until the file
 * holds `room` bytes, then fails with ENOSPC, as a disk that fills up does
 * (a write that does not fit is cut short first). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef ssize_t (*WriteFn)(int, const void*, size_t);

/* The room left for the file of descriptor `fd`, or -1 when its disk is not full. */
static long long RoomFor(int fd) {
    const char* list = getenv("KIVO_FULL_DISK");
    if (list == NULL || *list == '\0') return -1;
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return -1;
    target[n] = '\0';
    for (const char* entry = list; *entry != '\0';) {
        const char* colon = strchr(entry, ':');
        if (colon == NULL) return -1;
        const size_t length = (size_t)(colon - entry);
        const long long room = atoll(colon + 1);
        if ((size_t)n >= length && strncmp(target + n - length, entry, length) == 0) return room;
        const char* comma = strchr(colon, ',');
        if (comma == NULL) break;
        entry = comma + 1;
    }
    return -1;
}

ssize_t write(int fd, const void* buffer, size_t count) {
    static WriteFn next = NULL;
    if (next == NULL) next = (WriteFn)dlsym(RTLD_NEXT, "write");
    const long long room = count > 0 ? RoomFor(fd) : -1;
    if (room >= 0) {
        struct stat st;
        const long long used = fstat(fd, &st) == 0 ? (long long)st.st_size : room;
        if (used >= room) {
            errno = ENOSPC;
            return -1;
        }
        if ((long long)count > room - used) count = (size_t)(room - used);
    }
    return next(fd, buffer, count);
}
