/* The floor: what reading a tree costs the file system itself. One thread,
 * getdents64 on each directory, fstatat without following links on each
 * entry, no output but a count on standard error. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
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

static long entries;

static void walk(int dir) {
    char buf[64 * 1024];
    for (;;) {
        long n = syscall(SYS_getdents64, dir, buf, sizeof buf);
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
                    walk(sub);
                    close(sub);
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
    int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        perror(argv[1]);
        return 1;
    }
    walk(root);
    fprintf(stderr, "%ld entries\n", entries);
    return 0;
}
