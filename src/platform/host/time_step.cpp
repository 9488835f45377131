/*
 * Maps a file system's type number to the step its modification times are kept in, with 1 ns as
 * the answer when fstatfs fails or the type has no case here.
 */
#include "platform/host/time_step.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace travo::host {

int64_t time_step_of(int fd) {
    constexpr int64_t kSecond = 1000000000;
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0) return 1;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4d44: return 2 * kSecond;        // msdos, vfat
    case 0x2011bab0: return kSecond / 100;  // exfat
    case 0x9660:                            // iso9660
    case 0x73717368:                        // squashfs
    case 0x482b:                            // hfsplus
        return kSecond;
    case 0xef53: {  // ext2, ext3, ext4
        struct statx sx;
        // statx can succeed without giving a birth time, so the returned mask decides too.
        const bool birth = statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME);
        return birth ? 1 : kSecond;
    }
    default: return 1;
    }
}

}  // namespace travo::host
