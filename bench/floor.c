/* The floor: what reading a tree costs the file system itself. One thread,
 * getdents64 on each directory, fstatat without following links on each
 * entry, no output but a count on standard error.
 *
 * Each level of the walk reads into a buffer of its own, taken from the heap
 * once per depth and kept for the next directory at that depth: a chain of
 * directories thousands deep needs no more stack than a shallow tree. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

struct linux_dirent64 {
    unsigned long long d_ino;
    long long d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

enum { BUF_SIZE = 64 * 1024 };

static long entries;
static char** buffers; /* one per depth, made as the walk first gets there */
static size_t depths;

static char* buffer_at(size_t depth) {
    if (depth >= depths) {
        size_t more = depths ? 2 * depths : 64;
        char** grown = realloc(buffers, more * sizeof *grown);
        if (!grown) return NULL;
        memset(grown + depths, 0, (more - depths) * sizeof *grown);
        buffers = grown;
        depths = more;
    }
    if (!buffers[depth]) buffers[depth] = malloc(BUF_SIZE);
    return buffers[depth];
}

static int failed;

static void walk(int dir, size_t depth) {
    char* buf = buffer_at(depth);
    if (!buf) {
        failed = 1;
        return;
    }
    for (;;) {
        long n = syscall(SYS_getdents64, dir, buf, BUF_SIZE);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            struct linux_dirent64* d = (struct linux_dirent64*)(buf + at);
            at += d->d_reclen;
            if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
            struct stat st;
            if (fstatat(dir, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            ++entries;
            if (S_ISDIR(st.st_mode)) {
                int sub = openat(dir, d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) {
                    walk(sub, depth + 1);
                    close(sub);
                } else {
                    failed = 1;
                }
            }
        }
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: floor DIRECTORY\n");
        return 2;
    }
    /* A descriptor per level: a deep chain holds many open at once. */
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        perror(argv[1]);
        return 1;
    }
    walk(root, 0);
    fprintf(stderr, "%ld entries\n", entries);
    /* A directory it could not open was not walked: the count is short. */
    if (failed) fprintf(stderr, "floor: a directory could not be opened or read\n");
    return failed;
}
