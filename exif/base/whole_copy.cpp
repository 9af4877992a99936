#include "exif/base/whole_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "exif/base/update_in_place.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/format.h"

namespace lumivo {

namespace {

// Ordered so that the copies of one name of one inode lie together.
struct TFileIdentity {
    ino_t Inode = 0;
    uint64_t NameHash = 0;
    uint64_t Birth = 0;
    auto operator<=>(const TFileIdentity&) const = default;
};

// FNV-1a: the name only has to tell files apart, not resist anyone.
uint64_t NameHash(std::string_view name) {
    uint64_t hash = 14695981039346656037u;
    for (char c : name) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211u;
    }
    return hash;
}

// Birth time in nanoseconds, 0 where the file system keeps none.
uint64_t BirthTime(int handle) {
    struct statx info {};
    if (::statx(handle, "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0)
        return 0;
    return static_cast<uint64_t>(info.stx_btime.tv_sec) * 1000000000u + info.stx_btime.tv_nsec;
}

template <class T>
bool ParseNumber(std::string_view& text, T& value, int base) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

// ".lumivo-XXXXXX.INODE.BIRTH.NAMEHASH.whole"
bool ParseWholeCopyName(std::string_view name, TFileIdentity& identity) {
    const size_t fieldsAt = TempFilePrefix.size() + 6;
    if (!name.starts_with(TempFilePrefix) || !name.ends_with(WholeCopySuffix) || name.size() <= fieldsAt)
        return false;
    std::string_view fields = name.substr(fieldsAt, name.size() - fieldsAt - WholeCopySuffix.size());
    auto dot = [&fields] {
        if (fields.empty() || fields.front() != '.') return false;
        fields.remove_prefix(1);
        return true;
    };
    return dot() && ParseNumber(fields, identity.Inode, 10) && dot() &&
           ParseNumber(fields, identity.Birth, 10) && dot() && ParseNumber(fields, identity.NameHash, 16) &&
           fields.empty();
}

// Opens a folder entry that is a regular file still under its name, and locks it; -1 when it is
// anything else or someone holds it. ownOnly: it must also be this user's.
int OpenAndLock(int dirHandle, const char* name, int flags, bool ownOnly) {
    int handle = ::openat(dirHandle, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return -1;
    struct stat held {
    }, named{};
    if (::fstat(handle, &held) == 0 && S_ISREG(held.st_mode) && (!ownOnly || held.st_uid == ::geteuid()) &&
        ::flock(handle, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirHandle, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        return handle;
    ::close(handle);
    return -1;
}

bool CopyWhole(int from, int to, off_t size, std::vector<char>& chunk) {
    off_t at = 0;
    while (at < size) {
        ssize_t n = ::pread(from, chunk.data(), chunk.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        for (ssize_t written = 0; written < n;) {
            ssize_t w = ::pwrite(to, chunk.data() + written, static_cast<size_t>(n - written), at + written);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            written += w;
        }
        at += n;
    }
    return ::ftruncate(to, size) == 0 && ::fsync(to) == 0;
}

// Copies the whole copy over the file and answers whether it did; any failure leaves the copy the
// picture's whole version.
bool FinishCopyBack(int dirHandle, const std::string& wholeName, const std::string& targetName,
                    const TFileIdentity& identity, std::vector<char>& chunk) {
    int whole = OpenAndLock(dirHandle, wholeName.c_str(), O_RDONLY, true);
    if (whole < 0) return false;
    // The file may be another user's: a save that could not give a new file its owner copies back.
    int target = OpenAndLock(dirHandle, targetName.c_str(), O_RDWR, false);
    struct stat wholeInfo {
    }, targetInfo{};
    bool done = target >= 0 && ::fstat(whole, &wholeInfo) == 0 && ::fstat(target, &targetInfo) == 0 &&
                targetInfo.st_ino == identity.Inode && targetInfo.st_dev == wholeInfo.st_dev &&
                (identity.Birth == 0 || BirthTime(target) == identity.Birth) &&
                CopyWhole(whole, target, wholeInfo.st_size, chunk);
    if (target >= 0) ::close(target);
    ::close(whole);
    return done;
}

struct TWholeCopy {
    std::string Name;
    timespec Written{};
};

}  // namespace

std::string WholeCopyEnding(int handle, const std::string& fileName) {
    struct stat info {};
    if (::fstat(handle, &info) != 0) {
        int error = errno;
        throw EInOutError(Format("%s: %s", {fileName, std::strerror(error)}), error);
    }
    const std::string_view name = std::string_view(fileName).substr(fileName.find_last_of('/') + 1);
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(NameHash(name)));
    return "." + std::to_string(info.st_ino) + "." + std::to_string(BirthTime(handle)) + "." + hash +
           std::string(WholeCopySuffix);
}

void FinishInterruptedCopyBacks(const std::string& folder) noexcept {
    try {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                                &::closedir);
        if (!dir) return;
        const int dirHandle = ::dirfd(dir.get());
        // Each file's whole copies, newest last; then the name each file goes by.
        std::map<TFileIdentity, std::vector<TWholeCopy>> copies;
        std::map<TFileIdentity, std::string> targets;
        while (const dirent* entry = ::readdir(dir.get())) {
            TFileIdentity identity;
            struct stat info {};
            // Only this user's own whole copies count, as a save leaves them (one name, a regular
            // file): in a shared folder another user's file of such a name must neither stand in
            // for one nor keep one from being finished.
            if (ParseWholeCopyName(entry->d_name, identity) &&
                ::fstatat(dirHandle, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1)
                copies[identity].push_back({entry->d_name, info.st_mtim});
        }
        if (!copies.empty()) {
            // Only inodes that have copies are looked at further, and each name is hashed once.
            ::rewinddir(dir.get());
            while (const dirent* entry = ::readdir(dir.get())) {
                std::string_view name = entry->d_name;
                if (name.starts_with(TempFilePrefix)) continue;
                auto first = copies.lower_bound(TFileIdentity{entry->d_ino, 0, 0});
                if (first == copies.end() || first->first.Inode != entry->d_ino) continue;
                const uint64_t hash = NameHash(name);
                for (auto it = copies.lower_bound(TFileIdentity{entry->d_ino, hash, 0});
                     it != copies.end() && it->first.Inode == entry->d_ino && it->first.NameHash == hash;
                     ++it)
                    targets.emplace(it->first, name);
            }
        }
        std::vector<char> chunk(1 << 20);
        for (auto& [identity, wholes] : copies) {
            auto target = targets.find(identity);
            if (target == targets.end()) continue;
            std::sort(wholes.begin(), wholes.end(), [](const TWholeCopy& a, const TWholeCopy& b) {
                return std::tie(a.Written.tv_sec, a.Written.tv_nsec) <
                       std::tie(b.Written.tv_sec, b.Written.tv_nsec);
            });
            if (!FinishCopyBack(dirHandle, wholes.back().Name, target->second, identity, chunk)) continue;
            // The older copies are older versions of what the file now holds.
            for (const TWholeCopy& whole : wholes) {
                int handle = OpenAndLock(dirHandle, whole.Name.c_str(), O_RDONLY, true);
                if (handle < 0) continue;
                ::unlinkat(dirHandle, whole.Name.c_str(), 0);
                ::close(handle);
            }
            ::fsync(dirHandle);
        }
    } catch (const std::exception&) {
        // Out of memory: the whole copies wait for the next cleanup.
    }
}

}  // namespace lumivo
