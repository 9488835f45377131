/* The floor on several threads: the work of floor.c per entry (getdents64
 * on each directory, fstatat without following links on each entry, an
 * openat of each subdirectory), shared by THREADS threads through one queue
 * of open directories. No output but a count on standard error.
 *
 * A thread that finds a subdirectory opens it and puts it on the queue, or,
 * when the queue is full, walks it at once itself: the open descriptors stay
 * bounded however wide the tree is. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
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

enum { QUEUE_MAX = 4096 };

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t more = PTHREAD_COND_INITIALIZER;
static int queue[QUEUE_MAX];
static int queued;
/* Directories queued or being walked: the walk is over when none is left. */
static long pending;
static long entries;

/* Hands dir to the queue; false when it is full and the caller walks it. */
static int offer(int dir) {
    pthread_mutex_lock(&lock);
    int taken = queued < QUEUE_MAX;
    if (taken) {
        queue[queued++] = dir;
        ++pending;
        pthread_cond_signal(&more);
    }
    pthread_mutex_unlock(&lock);
    return taken;
}

static long walk(int dir) {
    char buf[64 * 1024];
    long seen = 0;
    for (;;) {
        long n = syscall(SYS_getdents64, dir, buf, sizeof buf);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            struct linux_dirent64* d = (struct linux_dirent64*)(buf + at);
            at += d->d_reclen;
            if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
            struct stat st;
            if (fstatat(dir, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            ++seen;
            if (S_ISDIR(st.st_mode)) {
                int sub = openat(dir, d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0 && !offer(sub)) {
                    seen += walk(sub);
                    close(sub);
                }
            }
        }
    }
    return seen;
}

static void* worker(void* unused) {
    (void)unused;
    long seen = 0;
    pthread_mutex_lock(&lock);
    for (;;) {
        while (queued == 0 && pending > 0) pthread_cond_wait(&more, &lock);
        if (queued == 0) break;
        int dir = queue[--queued];
        pthread_mutex_unlock(&lock);
        seen += walk(dir);
        close(dir);
        pthread_mutex_lock(&lock);
        if (--pending == 0) pthread_cond_broadcast(&more);
    }
    entries += seen;
    pthread_mutex_unlock(&lock);
    return NULL;
}

int main(int argc, char** argv) {
    int threads = argc == 3 ? atoi(argv[1]) : 0;
    if (threads < 1 || threads > 256) {
        fprintf(stderr, "usage: floor_mt THREADS DIRECTORY\n");
        return 2;
    }
    /* Room for a full queue of open directories. */
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    int root = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        perror(argv[2]);
        return 1;
    }
    offer(root);
    pthread_t* ids = calloc((size_t)threads, sizeof *ids);
    if (!ids) return 1;
    for (int i = 0; i < threads; ++i) {
        if (pthread_create(&ids[i], NULL, worker, NULL) != 0) {
            fprintf(stderr, "floor_mt: cannot start thread %d\n", i + 1);
            return 1;
        }
    }
    for (int i = 0; i < threads; ++i) pthread_join(ids[i], NULL);
    free(ids);
    fprintf(stderr, "%ld entries\n", entries);
    return 0;
}
