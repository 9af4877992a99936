// Temporary files with names made by mkstemp. The file is deleted when the object goes, unless it
// was handed over with Keep (for example after it was renamed over its target). While the object
// has it open, the file holds an exclusive advisory lock (flock), which tells a cleaner that a
// file of this name is still being written.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "exif/platform/file_stream.h"

namespace lumivo {

// The extended attribute that marks a temporary file of this program's.
inline constexpr std::string_view TempFileMarker = "user.lumivo.temp";
// Whether the open file carries the mark.
bool IsMarkedTemporary(int handle) noexcept;

// The user's folder for temporary files: TMPDIR when set, else /tmp.
std::string TemporaryDirectory();

class TTempFile {
public:
    // Creates, opens and locks a new file "<folder>/<prefix>XXXXXX"; raises EInOutError when it
    // cannot.
    TTempFile(const std::string& folder, std::string_view prefix);
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    ~TTempFile();

    TFileStream& Stream() { return *FStream; }
    const std::string& Path() const { return FPath; }
    // Closes the stream; write errors are caught earlier by TFileStream::Flush.
    void Close();
    // The file is no longer deleted by this object.
    void Keep() { FKeep = true; }
    // Gives the file another name in the same folder; raises EInOutError when it cannot.
    void RenameTo(const std::string& path);
    // Sets TempFileMarker, which tells a cleaner that a file of such a name is one of this
    // program's temporaries and not a user's file of a like name. A file system without user
    // attributes takes none; its leftovers are then never taken for such.
    void Mark() noexcept;
    // Drops the mark before the file takes a name of its own (a picture's, a backup's); raises
    // EInOutError when it cannot. Not synced: a run killed between this and the new name leaves a
    // leftover no cleanup knows, so nothing slow may stand in between. A journal writes the removal
    // before the rename that follows it; the caller syncs the file once it has its name.
    void Unmark();

private:
    std::string FPath;
    std::unique_ptr<TFileStream> FStream;
    bool FKeep = false;
};

}  // namespace lumivo
