#include "exif/base/whole_copy.h"

#include <dirent.h>
#include <fcntl.h>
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

#include "exif/base/folder_entry.h"
#include "exif/base/update_in_place.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/file_stream.h"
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

// Copies the whole copy over the file and answers whether it did; any failure leaves the copy the
// picture's whole version.
bool FinishCopyBack(int dirHandle, const std::string& wholeName, const std::string& targetName,
                    const TFileIdentity& identity) {
    int wholeHandle = OpenUnheldEntry(dirHandle, wholeName.c_str(), O_RDONLY, true);
    if (wholeHandle < 0) return false;
    TFileStream whole(wholeHandle, wholeName);
    // The file may be another user's: a save that could not give a new file its owner copies back.
    int targetHandle = OpenUnheldEntry(dirHandle, targetName.c_str(), O_RDWR, false);
    if (targetHandle < 0) return false;
    TFileStream target(targetHandle, targetName);
    struct stat wholeInfo {
    }, targetInfo{};
    if (::fstat(wholeHandle, &wholeInfo) != 0 || ::fstat(targetHandle, &targetInfo) != 0 ||
        targetInfo.st_ino != identity.Inode || targetInfo.st_dev != wholeInfo.st_dev ||
        (identity.Birth != 0 && BirthTime(targetHandle) != identity.Birth))
        return false;
    try {
        target.CopyFrom(whole, 0);
        target.SetSize(whole.Size());
        target.Flush();
    } catch (const Exception&) {
        return false;
    }
    return true;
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
        for (auto& [identity, wholes] : copies) {
            auto target = targets.find(identity);
            if (target == targets.end()) continue;
            std::sort(wholes.begin(), wholes.end(), [](const TWholeCopy& a, const TWholeCopy& b) {
                return std::tie(a.Written.tv_sec, a.Written.tv_nsec) <
                       std::tie(b.Written.tv_sec, b.Written.tv_nsec);
            });
            if (!FinishCopyBack(dirHandle, wholes.back().Name, target->second, identity)) continue;
            // The older copies are older versions of what the file now holds.
            for (const TWholeCopy& whole : wholes) {
                int handle = OpenUnheldEntry(dirHandle, whole.Name.c_str(), O_RDONLY, true);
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
