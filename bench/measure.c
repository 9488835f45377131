/* Runs a command once and writes to OUT one line: its exit status (128 + the
 * signal when a signal ended it), wall seconds, user and system CPU seconds
 * of it and its children, and the peak resident set in KiB of the largest
 * of them. The measure is taken here rather than in the suite's Python,
 * whose own resident set a child carries until its exec and which the
 * kernel would count as the child's peak.
 *
 * Usage: measure OUT COMMAND [ARG...] */
#define _GNU_SOURCE
#include <stdio.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double seconds(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; }

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: measure OUT COMMAND [ARG...]\n");
        return 125;
    }
    FILE* out = fopen(argv[1], "w");
    if (!out) {
        perror(argv[1]);
        return 125;
    }
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 125;
    }
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    int status;
    struct rusage ru;
    if (wait4(pid, &status, 0, &ru) != pid) {
        perror("wait4");
        return 125;
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    double wall = (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9;
    fprintf(out, "%d %.6f %.6f %.6f %ld\n", code, wall, seconds(ru.ru_utime), seconds(ru.ru_stime), ru.ru_maxrss);
    return fclose(out) == 0 ? 0 : 125;
}
