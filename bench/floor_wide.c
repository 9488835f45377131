/* The floor of a wide directory: one thread reads every directory
 * (getdents64), THREADS threads stat its entries (fstatat, without following
 * links, relative to the one descriptor of their directory) and open its
 * subdirectories (openat) for the reader. However wide one directory is, its
 * entries are stat'ed by all the threads; what the reader alone does is the
 * least a walk that reads each directory on one thread must do. No output
 * but a count on standard error.
 *
 * The reader hands the names on in batches; a directory is closed when the
 * last batch of its names is done. */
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

enum { BUF_SIZE = 64 * 1024, BATCH = 256 };

/* One directory being read or stat'ed: its descriptor, and the batches of
 * its names not yet done. */
struct dir {
    int fd;
    long batches_left; /* under lock */
    int read_done;     /* under lock */
};

struct batch {
    struct dir* dir;
    char* names; /* BATCH names at most, each ended by a NUL */
    int count;
    struct batch* next;
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t work = PTHREAD_COND_INITIALIZER;    /* batches to stat */
static pthread_cond_t dirs_cv = PTHREAD_COND_INITIALIZER; /* directories to read, or the end */
static struct batch *batches, *batches_tail;
/* Directories opened, not yet read by the reader. */
static int* to_read;
static size_t to_read_n, to_read_cap;
/* Directories and batches handed on and not yet done: the walk is over when none is left. */
static long outstanding;
static long entries;
static int failed;

static void finish_one(void) {
    if (--outstanding == 0) {
        pthread_cond_broadcast(&dirs_cv);
        pthread_cond_broadcast(&work);
    }
}

static void queue_dir(int fd) {
    if (to_read_n == to_read_cap) {
        size_t cap = to_read_cap ? 2 * to_read_cap : 1024;
        int* grown = realloc(to_read, cap * sizeof *grown);
        if (!grown) {
            failed = 1;
            close(fd);
            return;
        }
        to_read = grown;
        to_read_cap = cap;
    }
    to_read[to_read_n++] = fd;
    ++outstanding;
    pthread_cond_signal(&dirs_cv);
}

/* Under lock: one batch of d's names done, or d's reading. */
static void dir_step_done(struct dir* d) {
    if (d->read_done && d->batches_left == 0) {
        close(d->fd);
        free(d);
        finish_one();
    }
}

static void* stat_worker(void* unused) {
    (void)unused;
    long seen = 0;
    int subs[BATCH];
    pthread_mutex_lock(&lock);
    for (;;) {
        while (!batches && outstanding > 0) pthread_cond_wait(&work, &lock);
        if (!batches) break;
        struct batch* b = batches;
        batches = b->next;
        if (!batches) batches_tail = NULL;
        pthread_mutex_unlock(&lock);
        int nsubs = 0;
        const char* name = b->names;
        for (int i = 0; i < b->count; ++i, name += strlen(name) + 1) {
            struct stat st;
            if (fstatat(b->dir->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            ++seen;
            if (S_ISDIR(st.st_mode)) {
                int sub = openat(b->dir->fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0)
                    subs[nsubs++] = sub;
                else
                    failed = 1;
            }
        }
        pthread_mutex_lock(&lock);
        for (int i = 0; i < nsubs; ++i) queue_dir(subs[i]);
        --b->dir->batches_left;
        dir_step_done(b->dir);
        free(b->names);
        free(b);
        finish_one();
    }
    entries += seen;
    pthread_mutex_unlock(&lock);
    return NULL;
}

static void hand_on(struct batch* b) {
    pthread_mutex_lock(&lock);
    ++b->dir->batches_left;
    ++outstanding;
    if (batches_tail)
        batches_tail->next = b;
    else
        batches = b;
    batches_tail = b;
    pthread_cond_signal(&work);
    pthread_mutex_unlock(&lock);
}

static struct batch* new_batch(struct dir* d) {
    struct batch* b = calloc(1, sizeof *b);
    if (b) b->names = malloc(BATCH * 256);
    if (!b || !b->names) {
        fprintf(stderr, "floor_wide: out of memory\n");
        exit(1);
    }
    b->dir = d;
    return b;
}

/* The reader: each directory's names, in batches, to the stat threads. */
static void read_dirs(void) {
    char* buf = malloc(BUF_SIZE);
    if (!buf) exit(1);
    for (;;) {
        pthread_mutex_lock(&lock);
        while (to_read_n == 0 && outstanding > 0) pthread_cond_wait(&dirs_cv, &lock);
        if (to_read_n == 0) {
            pthread_mutex_unlock(&lock);
            break;
        }
        int fd = to_read[--to_read_n];
        pthread_mutex_unlock(&lock);
        struct dir* d = calloc(1, sizeof *d);
        if (!d) exit(1);
        d->fd = fd;
        struct batch* b = new_batch(d);
        size_t used = 0;
        for (;;) {
            long n = syscall(SYS_getdents64, fd, buf, BUF_SIZE);
            if (n < 0) failed = 1;
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                struct linux_dirent64* e = (struct linux_dirent64*)(buf + at);
                at += e->d_reclen;
                if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
                size_t len = strlen(e->d_name) + 1;
                memcpy(b->names + used, e->d_name, len);
                used += len;
                if (++b->count == BATCH) {
                    hand_on(b);
                    b = new_batch(d);
                    used = 0;
                }
            }
        }
        if (b->count > 0) {
            hand_on(b);
        } else {
            free(b->names);
            free(b);
        }
        pthread_mutex_lock(&lock);
        d->read_done = 1;
        dir_step_done(d);
        pthread_mutex_unlock(&lock);
    }
    free(buf);
}

int main(int argc, char** argv) {
    int threads = argc == 3 ? atoi(argv[1]) : 0;
    if (threads < 1 || threads > 256) {
        fprintf(stderr, "usage: floor_wide THREADS DIRECTORY\n");
        return 2;
    }
    /* Every directory found waits open for the reader. */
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
    pthread_mutex_lock(&lock);
    queue_dir(root);
    pthread_mutex_unlock(&lock);
    pthread_t* ids = calloc((size_t)threads, sizeof *ids);
    if (!ids) return 1;
    for (int i = 0; i < threads; ++i) {
        if (pthread_create(&ids[i], NULL, stat_worker, NULL) != 0) {
            fprintf(stderr, "floor_wide: cannot start thread %d\n", i + 1);
            return 1;
        }
    }
    read_dirs();
    for (int i = 0; i < threads; ++i) pthread_join(ids[i], NULL);
    free(ids);
    fprintf(stderr, "%ld entries\n", entries);
    if (failed) fprintf(stderr, "floor_wide: a directory could not be opened or read\n");
    return failed;
}
