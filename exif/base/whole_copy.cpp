#include "exif/base/whole_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <memory>
#include <optional>

#include "exif/base/copy_back_record.h"
#include "exif/base/folder_entry.h"
#include "exif/base/update_in_place.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/format.h"

namespace lumivo {

namespace {

// Anyone who may write a file may set its times, to ones that 64-bit nanoseconds cannot hold; those
// answer Unrepresentable, which no comparison takes for a match.
constexpr int64_t Unrepresentable = std::numeric_limits<int64_t>::min();

int64_t Nanoseconds(const timespec& time) {
    int64_t nanoseconds;
    if (!CheckedMultiply(static_cast<int64_t>(time.tv_sec), int64_t{1000000000}, nanoseconds) ||
        !CheckedAdd(nanoseconds, static_cast<int64_t>(time.tv_nsec), nanoseconds))
        return Unrepresentable;
    return nanoseconds;
}

bool SameTime(const timespec& time, int64_t recorded) {
    const int64_t nanoseconds = Nanoseconds(time);
    return nanoseconds != Unrepresentable && nanoseconds == recorded;
}

// Whether the picture holds what only a copy-back stopped midway leaves: every piece the old or
// the new one, a size one of the two or where writing stopped between them, and something written.
bool HoldsOnlyOldAndNew(TFileStream& target, const TCopyBackRecord& record, const std::vector<int64_t>& ends) {
    const int64_t size = target.Size();
    const bool between = std::min(record.StartSize, record.NewSize) < size &&
                         size < std::max(record.StartSize, record.NewSize) &&
                         std::binary_search(ends.begin(), ends.end(), size);
    if (size != record.StartSize && size != record.NewSize && !between) return false;
    const TPieceSums now = SumPieces(target, ends, size);
    bool written = size != record.StartSize;
    for (size_t i = 0; i < now.Pieces.size(); ++i) {
        const bool isOld = i < record.OldPieces.size() && now.Pieces[i] == record.OldPieces[i];
        const bool isNew = i < record.NewPieces.size() && now.Pieces[i] == record.NewPieces[i];
        if (!isOld && !isNew) return false;
        if (isNew && !isOld) written = true;
    }
    // Old and new the same, and already written.
    if (size == record.NewSize && now.Pieces == record.NewPieces) written = true;
    return written;
}

// Finishes one copy-back, or answers why its whole copy is not applied.
std::optional<std::string> FinishOne(int dirHandle, const std::string& folderPath, const std::string& name,
                                     TFileStream& whole, int records) {
    struct stat wholeInfo {};
    if (::fstat(whole.Handle(), &wholeInfo) != 0) return "it cannot be looked at";
    if (records < 0) return "there is no private record folder to prove which picture it belongs over";
    const std::optional<TCopyBackRecord> record =
        ReadCopyBackRecord(records, wholeInfo.st_dev, wholeInfo.st_ino);
    if (!record || record->Folder != folderPath || record->WholeName != name ||
        record->TargetName.empty() || record->TargetName.find('/') != std::string::npos)
        return "no record of this user's proves which picture it belongs over";

    if (whole.Size() != record->NewSize) return "its content is not what was recorded";
    // The pieces a record lists bound the work its sizes can ask for.
    auto plausible = [](size_t pieces, int64_t size) {
        const auto full = static_cast<uint64_t>(size / CopyBackPieceSize);
        return pieces >= full && pieces - full <= 2;
    };
    if (!plausible(record->OldPieces.size(), record->StartSize) ||
        !plausible(record->NewPieces.size(), record->NewSize))
        return "its record is damaged";
    const std::vector<int64_t> ends = PieceEnds(record->StartSize, record->NewSize);
    auto piecesWithin = [&ends](int64_t size) {
        return static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), size) - ends.begin());
    };
    if (record->OldPieces.size() != piecesWithin(record->StartSize) ||
        record->NewPieces.size() != piecesWithin(record->NewSize))
        return "its record is damaged";
    const TPieceSums sums = SumPieces(whole, ends, record->NewSize);
    if (sums.Whole != record->NewChecksum || sums.Pieces != record->NewPieces)
        return "its content is not what was recorded";

    const std::string& targetName = record->TargetName;
    // The picture may be another user's: a save that could not give a new file its owner copies back.
    const int targetHandle = OpenUnheldEntry(dirHandle, targetName.c_str(), O_RDWR, false);
    if (targetHandle < 0) return Format("%s is gone, in use or cannot be written", {targetName});
    TFileStream target(targetHandle, folderPath + targetName);
    struct stat targetInfo {};
    if (::fstat(targetHandle, &targetInfo) != 0 || targetInfo.st_dev != record->TargetDevice ||
        targetInfo.st_ino != record->TargetInode)
        return Format("%s is another file than the one the save wrote over", {targetName});
    // A recorded lack of a birth time proves nothing where the file system reports one.
    if (BirthTimeOf(targetHandle) != record->TargetBirth)
        return Format("%s was made anew since the save", {targetName});
    const bool untouched = targetInfo.st_size == record->StartSize &&
                           SameTime(targetInfo.st_mtim, record->StartModified) &&
                           SameTime(targetInfo.st_ctim, record->StartChanged);
    if (!untouched && !HoldsOnlyOldAndNew(target, *record, ends))
        return Format("%s was changed since the save began", {targetName});

    target.SetPosition(0);
    whole.SetPosition(0);
    target.CopyFrom(whole, 0);
    target.SetSize(record->NewSize);
    target.Flush();
    // The copy goes first: a record whose copy is gone is dropped by a later cleanup, while a copy
    // without its record would only be named in warnings.
    ::unlinkat(dirHandle, name.c_str(), 0);
    (void)::fsync(dirHandle);
    RemoveCopyBackRecord(records, wholeInfo.st_dev, wholeInfo.st_ino);
    return std::nullopt;
}

// Drops the records of this folder whose whole copies are gone.
void DropOrphanRecords(int records, int dirHandle, const std::string& folderPath) {
    for (const auto& [device, inode] : ListCopyBackRecords(records)) {
        const std::optional<TCopyBackRecord> record = ReadCopyBackRecord(records, device, inode);
        if (!record || record->Folder != folderPath) continue;
        struct stat info {};
        const bool gone = ::fstatat(dirHandle, record->WholeName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
                              ? info.st_dev != device || info.st_ino != inode
                              : errno == ENOENT;
        if (gone) RemoveCopyBackRecord(records, device, inode);
    }
}

}  // namespace

TRecordFolder RecordCopyBack(TFileStream& whole, TFileStream& original, const std::string& wholePath) noexcept {
    TRecordFolder records = OpenCopyBackRecords();
    if (!records) return records;
    try {
        struct stat wholeInfo {}, targetInfo{};
        if (::fstat(whole.Handle(), &wholeInfo) != 0 || ::fstat(original.Handle(), &targetInfo) != 0)
            throw EInOutError(wholePath, errno);
        const size_t slash = wholePath.find_last_of('/');
        const std::string& targetPath = original.FileName();
        if (slash == std::string::npos || targetPath.compare(0, slash + 1, wholePath, 0, slash + 1) != 0)
            throw EInOutError(wholePath + ": not beside " + targetPath, EINVAL);
        TCopyBackRecord record;
        record.Folder = wholePath.substr(0, slash + 1);
        record.WholeName = wholePath.substr(slash + 1);
        record.WholeDevice = wholeInfo.st_dev;
        record.WholeInode = wholeInfo.st_ino;
        record.TargetName = targetPath.substr(slash + 1);
        record.TargetDevice = targetInfo.st_dev;
        record.TargetInode = targetInfo.st_ino;
        record.TargetBirth = BirthTimeOf(original.Handle());
        record.StartSize = targetInfo.st_size;
        record.StartModified = Nanoseconds(targetInfo.st_mtim);
        record.StartChanged = Nanoseconds(targetInfo.st_ctim);
        record.NewSize = whole.Size();
        const std::vector<int64_t> ends = PieceEnds(record.StartSize, record.NewSize);
        TPieceSums created = SumPieces(whole, ends, record.NewSize);
        record.NewChecksum = created.Whole;
        record.NewPieces = std::move(created.Pieces);
        record.OldPieces = SumPieces(original, ends, record.StartSize).Pieces;
        WriteCopyBackRecord(records.Handle(), record);
        return records;
    } catch (const std::exception&) {
        return {};
    }
}

void ForgetCopyBack(const TRecordFolder& records, TFileStream& whole) noexcept {
    struct stat info {};
    if (records && ::fstat(whole.Handle(), &info) == 0)
        RemoveCopyBackRecord(records.Handle(), info.st_dev, info.st_ino);
}

std::vector<std::string> FinishInterruptedCopyBacks(const std::string& folder) noexcept {
    std::vector<std::string> warnings;
    try {
        std::unique_ptr<char, decltype(&std::free)> resolved(
            ::realpath(folder.empty() ? "." : folder.c_str(), nullptr), &std::free);
        if (!resolved) return warnings;
        std::string folderPath = resolved.get();
        if (folderPath.back() != '/') folderPath += '/';
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folderPath.c_str()), &::closedir);
        if (!dir) return warnings;
        const int dirHandle = ::dirfd(dir.get());
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir.get())) {
            std::string_view name = entry->d_name;
            if (name.starts_with(TempFilePrefix) && name.ends_with(WholeCopySuffix)) names.emplace_back(name);
        }
        std::sort(names.begin(), names.end());
        const TRecordFolder records = OpenCopyBackRecords();
        for (const std::string& name : names) {
            // Only this user's own copies, as a save leaves them; another user's file of such a
            // name is none of this program's business. One a running save holds is its own.
            const int handle = OpenUnheldEntry(dirHandle, name.c_str(), O_RDONLY, true);
            if (handle < 0) continue;
            TFileStream whole(handle, folderPath + name);
            std::optional<std::string> reason;
            try {
                reason = FinishOne(dirHandle, folderPath, name, whole, records.Handle());
            } catch (const Exception& e) {
                reason = e.Message();
            }
            if (reason) {
                warnings.push_back(Format(
                    "%s%s was not applied: %s. It holds the new content an interrupted save meant for a "
                    "picture in this folder and is left for you to use or delete",
                    {folderPath, name, *reason}));
            }
        }
        if (records) DropOrphanRecords(records.Handle(), dirHandle, folderPath);
    } catch (const std::exception&) {
        // Out of memory: the whole copies wait for the next cleanup.
    }
    return warnings;
}

}  // namespace lumivo
