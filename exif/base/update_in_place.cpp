#include "exif/base/update_in_place.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "exif/base/exif_exceptions.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/format.h"
#include "exif/platform/memory_stream.h"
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

// The absolute path of the file a name stands for, through any symbolic links.
std::string ResolvePath(const std::string& fileName) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(fileName.c_str(), nullptr), &std::free);
    if (!resolved) {
        int error = errno;
        throw EFOpenError(
            Format("Datei \"%s\" kann nicht geöffnet werden. %s", {fileName, std::strerror(error)}));
    }
    return resolved.get();
}

void SyncFolder(const std::string& folder) {
    int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) RaiseOSError(folder, errno);
    int rc = ::fsync(handle);
    int error = errno;
    ::close(handle);
    // Some file systems cannot sync a folder; the rename itself has happened by then.
    if (rc != 0 && error != EINVAL && error != ENOTSUP) RaiseOSError(folder, error);
}

}  // namespace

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
    // Opened for writing although only read: a file the user may not write is not replaced, and
    // the exclusive lock keeps every other opener out until the new file has taken its place.
    TFileStream original(path, fmOpenReadWrite | fmShareExclusive);
    TSaveMethod save = ChooseSaveMethod(original, chooser);

    struct stat info {};
    if (::fstat(original.Handle(), &info) != 0) RaiseOSError(path, errno);
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    TTempFile replacement(folder, ".lumivo-");
    save(original, replacement.Stream());
    TFileStream& out = replacement.Stream();
    // Owner first: a change of owner may clear the set-id bits that the mode then restores.
    if (::fchown(out.Handle(), info.st_uid, info.st_gid) != 0 && errno != EPERM) {
        RaiseOSError(replacement.Path(), errno);
    }
    if (::fchmod(out.Handle(), info.st_mode & 07777) != 0) RaiseOSError(replacement.Path(), errno);
    out.Flush();
    replacement.Close();
    if (::rename(replacement.Path().c_str(), path.c_str()) != 0) RaiseOSError(path, errno);
    replacement.Keep();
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
