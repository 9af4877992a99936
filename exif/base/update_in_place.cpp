#include "exif/base/update_in_place.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "exif/base/copy_back_record.h"
#include "exif/base/exif_exceptions.h"
#include "exif/base/file_owner.h"
#include "exif/base/folder_entry.h"
#include "exif/base/new_file.h"
#include "exif/base/whole_copy.h"
#include "exif/platform/extended_attributes.h"
#include "exif/platform/fault_injection.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/format.h"
#include "exif/platform/memory_stream.h"
#include "exif/platform/sparse_copy.h"
#include "exif/platform/temp_file.h"

namespace lumivo {

namespace {

TSaveMethod ChooseSaveMethod(TStream& stream, const TGetSaveMethod& chooser) {
    stream.SetPosition(0);
    TSaveMethod method = chooser ? chooser(stream) : TSaveMethod();
    if (!method) throw EUnsupportedGraphicFormat();
    stream.SetPosition(0);
    return method;
}

[[noreturn]] void RaiseOSError(const std::string& what, int error) {
    throw EInOutError(Format("%s: %s", {what, std::strerror(error)}), error);
}

[[noreturn]] void RaiseOpenError(const std::string& fileName, int error) {
    throw EFOpenError(
        Format("Datei \"%s\" kann nicht geöffnet werden. %s", {fileName, std::strerror(error)}),
        {TFailureKind::Open, fileName, error});
}

// The absolute path of the file a name stands for, through any symbolic links.
std::string ResolvePath(const std::string& fileName) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(fileName.c_str(), nullptr), &std::free);
    if (!resolved) RaiseOpenError(fileName, errno);
    return resolved.get();
}

struct stat StatOf(const TFileStream& file) {
    struct stat info {};
    if (::fstat(file.Handle(), &info) != 0) RaiseOSError(file.FileName(), errno);
    return info;
}

// Another program may have put a file of its own under the name since the original was opened;
// that file is theirs, and a save must neither replace it nor report the old inode as saved.
void EnsureStillNamed(const std::string& path, const struct stat& opened) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        return;
    throw EInOutError(
        Format("%s changed while saving: another file took its name, which is left as it is", {path}), ESTALE);
}

// Never fails the update: after the rename it has succeeded whatever this answers, and a folder
// that cannot be synced (some file systems refuse) only leaves a name's durability to the system;
// reporting a failed save would make the caller believe the file is unchanged.
void SyncFolder(const std::string& folder) noexcept {
    int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;
    if (!FileFault(TFileOp::Sync)) (void)::fsync(handle);
    ::close(handle);
}

// A full disk then stops the copy-back before its first byte, while the original is still whole.
void ReserveSpace(const TFileStream& file, int64_t size) {
    if (size <= 0) return;
    int rc;
    do {
        rc = FileFault(TFileOp::Allocate)
                 ? -1
                 : ::fallocate(file.Handle(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    // Without preallocation the copy goes on unreserved.
    if (rc != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        RaiseOSError(Format("%s: %s failed", {file.FileName(), FileOpName(TFileOp::Allocate)}), errno);
}

// Writes the finished new content over the original's own inode, so that its owner, group, links
// and attributes stay.
void CopyBack(TFileStream& content, TFileStream& original, TTempFile& replacement, const std::string& path,
              const struct stat& opened) {
    int64_t size = content.Size();
    ReserveSpace(original, size);
    // From the first byte written on, the new content may be the only whole copy of the picture
    // (should the copy fail or the process die), so it takes a name no cleaner of leftovers deletes.
    replacement.RenameTo(replacement.Path() + std::string(WholeCopySuffix));
    // A picture the user may take as it is; only the name tells what it is.
    replacement.Unmark();
    (void)::fsync(content.Handle());
    const std::string folder = replacement.Path().substr(0, replacement.Path().find_last_of('/') + 1);
    // Synced, so that no crash can bring back the old name, which a cleanup of leftovers takes.
    SyncFolder(folder);
    EnsureStillNamed(path, opened);
    // What lets the next cleanup finish the copy, and only over this file in the state it leaves.
    const TRecordFolder records = RecordCopyBack(content, original, replacement.Path());
    // Written as someone other than the owner, the file loses its set-id bits to the system.
    original.SetPosition(0);
    content.SetPosition(0);
    bool touched = false;
    try {
        // Its writes start at whole recorded pieces (a file without holes goes in 1 MiB steps), so
        // that a stop between two of them leaves whole pieces.
        CopyKeepingHoles(content, original, size, touched);
        touched = true;
        original.SetSize(size);
        original.Flush();
    } catch (const Exception& e) {
        // Until the original's first write the picture is as it was, and the copy goes with the
        // object; from then on the copy may be the only whole one, and deleting it would lose the
        // picture.
        if (!touched) {
            ::unlink(replacement.Path().c_str());
            replacement.Keep();
            ForgetCopyBack(records, content);
            throw;
        }
        replacement.Keep();
        auto* ioError = dynamic_cast<const EInOutError*>(&e);
        throw EInOutError(Format("%s was only partly rewritten; its new content is kept in %s: %s",
                                 {original.FileName(), replacement.Path(), e.Message()}),
                          ioError != nullptr ? ioError->ErrorCode() : EIO);
    }
    // The copy goes before its record: a record without its copy is dropped by the next cleanup.
    ::unlink(replacement.Path().c_str());
    replacement.Keep();
    ForgetCopyBack(records, content);
}

}  // namespace

bool IsLeftoverName(std::string_view name) {
    if (name.size() != TempFilePrefix.size() + 6 || !name.starts_with(TempFilePrefix)) return false;
    // mkstemp's characters.
    return std::all_of(name.begin() + static_cast<ptrdiff_t>(TempFilePrefix.size()), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

std::vector<std::string> RemoveLeftoverTempFiles(const std::string& folder) noexcept {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return {};
    const int dirHandle = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsLeftoverName(entry->d_name)) continue;
        // Only this user's files, only when no save holds them, only the file still so named, and
        // only one this program made: a user's own file may be named alike.
        int handle = OpenUnheldEntry(dirHandle, entry->d_name, O_RDONLY, true);
        if (handle < 0) continue;
        if (IsMarkedTemporary(handle)) ::unlinkat(dirHandle, entry->d_name, 0);
        ::close(handle);
    }
    ::closedir(dir);
    return FinishInterruptedCopyBacks(folder);
}

void UpdateStreamInPlace(TStream& stream, const TGetSaveMethod& chooser) {
    TSaveMethod save = ChooseSaveMethod(stream, chooser);
    std::unique_ptr<TTempFile> tempFile;
    std::unique_ptr<TMemoryStream> memory;
    TStream* output;
    if (stream.Size() < InPlaceMemoryLimit) {
        memory = std::make_unique<TMemoryStream>();
        output = memory.get();
    } else {
        tempFile = std::make_unique<TTempFile>(TemporaryDirectory(), "tmp");
        output = &tempFile->Stream();
    }
    save(stream, *output);
    stream.SetPosition(0);
    stream.CopyFrom(*output, 0);
    stream.SetSize(output->Size());
}

void UpdateFileInPlace(const std::string& fileName, const TGetSaveMethod& chooser) {
    std::string path = ResolvePath(fileName);
    // Checked before opening, so that a FIFO or a device is never opened at all.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) RaiseOpenError(path, errno);
    if (!S_ISREG(info.st_mode)) RaiseNotARegularFile(path);
    // Opened for writing although mostly read: a file the user may not write is not replaced, and
    // the exclusive lock keeps every other opener out until the new content has taken its place.
    TFileStream original(path, fmOpenReadWrite | fmShareExclusive);
    // Again on what was opened, since the name may have changed hands in between.
    info = StatOf(original);
    if (!S_ISREG(info.st_mode)) RaiseNotARegularFile(path);
    TSaveMethod save = ChooseSaveMethod(original, chooser);

    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    EnsureStillNamed(path, info);
    TTempFile replacement(folder, TempFilePrefix);
    TFileStream& out = replacement.Stream();
    replacement.Mark();
    save(original, out);
    // The new file may take the original's place only with all of its owner, group and attributes;
    // another link would keep naming the old content.
    bool replaceable =
        info.st_nlink <= 1 && TakeOwnerAndGroup(out, info) && CopyExtendedAttributes(original, out);
    // The copy dropped the mark with every attribute the original lacks; a run killed from here
    // to the rename leaves a leftover that must still be known as one.
    replacement.Mark();
    // After the owner, whose change clears set-id bits; they come along only with the owner.
    if (replaceable && (FileFault(TFileOp::Chmod) || ::fchmod(out.Handle(), info.st_mode & 07777) != 0)) {
        RaiseOSError(Format("%s: %s failed", {replacement.Path(), FileOpName(TFileOp::Chmod)}), errno);
    }
    out.Flush();
    if (!replaceable) {
        CopyBack(out, original, replacement, path, info);
        return;
    }
    // The content is synced above while still marked; from here to the rename only quick calls.
    replacement.Unmark();
    // Looked at last, as close to the rename as it gets.
    EnsureStillNamed(path, info);
    // Renamed while still open and locked: a cleanup of leftovers must not take it in between.
    if (FileFault(TFileOp::Rename) || ::rename(replacement.Path().c_str(), path.c_str()) != 0)
        RaiseOSError(Format("%s: %s failed", {path, FileOpName(TFileOp::Rename)}), errno);
    replacement.Keep();
    // The mark's removal on the disk; the picture is saved whatever this says.
    (void)::fsync(out.Handle());
    replacement.Close();
    SyncFolder(folder);
}

namespace {

// The mask new files are made under, read without changing it: umask() sets it for every thread.
mode_t CurrentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    return 022;
}

}  // namespace

void CreateFileWhole(const std::string& fileName, std::span<const uint8_t> content) {
    const size_t slash = fileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : fileName.substr(0, slash + 1);
    TTempFile created(folder, TempFilePrefix);
    TFileStream& out = created.Stream();
    created.Mark();
    if (!content.empty()) out.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
    if (FileFault(TFileOp::Chmod) || ::fchmod(out.Handle(), 0666 & ~CurrentUmask()) != 0)
        RaiseOSError(Format("%s: %s failed", {created.Path(), FileOpName(TFileOp::Chmod)}), errno);
    out.Flush();
    created.Unmark();
    // Never over a file another program made under the name since it was found missing.
    int rc = FileFault(TFileOp::Rename)
                 ? -1
                 : ::renameat2(AT_FDCWD, created.Path().c_str(), AT_FDCWD, fileName.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link fails just as well on a taken name.
        rc = ::link(created.Path().c_str(), fileName.c_str());
        if (rc == 0) {
            created.Close();
            return SyncFolder(folder);
        }
    }
    if (rc != 0 && errno == EEXIST)
        throw EInOutError(
            Format("%s changed while saving: another file took its name, which is left as it is", {fileName}),
            EEXIST);
    if (rc != 0) RaiseOSError(Format("%s: %s failed", {fileName, FileOpName(TFileOp::Rename)}), errno);
    created.Keep();
    // The mark's removal on the disk; the file is made whatever this says.
    (void)::fsync(out.Handle());
    created.Close();
    SyncFolder(folder);
}

void UpdateObjectInPlace(IStreamPersist& object, const TGetSaveMethod& chooser) {
    TMemoryStream stream;
    object.SaveToStream(stream);
    UpdateStreamInPlace(stream, chooser);
    stream.SetPosition(0);
    object.LoadFromStream(stream);
}

}  // namespace lumivo
