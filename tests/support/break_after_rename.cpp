// Preloaded into an executable under test: the process gets a break (SIGINT)
// right after each rename that succeeds, as one that comes while the
// renamed file's directory is synced. Deterministic, where a signal sent
// from outside would land anywhere. Each such break leaves the file that
// BREAK_AFTER_RENAME_MARK names, so a test knows it came.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
    using Rename = int (*)(int, const char*, int, const char*);
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat"));
    const int rc = real ? real(olddirfd, oldpath, newdirfd, newpath) : -1;
    if (rc == 0) {
        kill(getpid(), SIGINT);
        if (const char* mark = getenv("BREAK_AFTER_RENAME_MARK"))
            close(open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    }
    return rc;
}
