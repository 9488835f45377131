/*
 * Resolves user and group numbers to names through the system's databases and remembers each
 * answer for the life of the process. The two functions work alike but share nothing: each has its
 * own cache and mutex.
 */
#include "frontends/linux/owner_names.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

namespace travo::linux_cli {

std::optional<std::string> owner_name(uint32_t uid) {
    static std::map<uint32_t, std::optional<std::string>> cache;
    static std::mutex mu;
    // Held during the lookup too, so threads asking for one number at once cause a single query.
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = cache.find(uid); it != cache.end()) return it->second;
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    std::optional<std::string> name;
    // An unknown number returns 0 with `found` null, so both are tested. The name is copied out
    // because it points into `buffer`. A failed lookup is cached as well and not tried again.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) name = found->pw_name;
    cache.emplace(uid, name);
    return name;
}

std::optional<std::string> group_name(uint32_t gid) {
    static std::map<uint32_t, std::optional<std::string>> cache;
    static std::mutex mu;
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = cache.find(gid); it != cache.end()) return it->second;
    std::vector<char> buffer(16384);
    group entry;
    group* found = nullptr;
    std::optional<std::string> name;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) name = found->gr_name;
    cache.emplace(gid, name);
    return name;
}

}  // namespace travo::linux_cli
