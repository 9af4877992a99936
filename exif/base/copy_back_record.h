// What a copy-back writes down, before it writes over a picture, so that a later cleanup can prove
// that a whole copy belongs over that very picture in the state only the stopped copy-back left.
// The records live in this user's private state folder, where no one else can plant one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exif/platform/stream.h"

namespace lumivo {

// Contents are checksummed in pieces of this size; a piece also ends at the old and at the new size,
// so that every piece lies wholly inside or wholly outside each of the two contents.
inline constexpr int64_t CopyBackPieceSize = 64 * 1024;

struct TCopyBackRecord {
    // The folder the whole copy and the picture share, absolute and ending in '/'.
    std::string Folder;
    std::string WholeName;
    dev_t WholeDevice = 0;
    ino_t WholeInode = 0;
    std::string TargetName;
    dev_t TargetDevice = 0;
    ino_t TargetInode = 0;
    // In nanoseconds; none where the file system reports no birth time.
    std::optional<uint64_t> TargetBirth;
    // The picture just before the first byte was written over it.
    int64_t StartSize = 0;
    int64_t StartModified = 0;
    int64_t StartChanged = 0;
    int64_t NewSize = 0;
    uint32_t NewChecksum = 0;
    // One checksum per piece (PieceEnds) of the old and of the new content.
    std::vector<uint32_t> OldPieces;
    std::vector<uint32_t> NewPieces;
};

// Where the pieces of an old and a new content of these sizes end, in order.
std::vector<int64_t> PieceEnds(int64_t oldSize, int64_t newSize);

struct TPieceSums {
    // Checksums of the pieces that lie within the content.
    std::vector<uint32_t> Pieces;
    uint32_t Whole = 0;
};
// Reads the stream's first `size` bytes from its start; raises what the stream raises.
TPieceSums SumPieces(TStream& stream, const std::vector<int64_t>& ends, int64_t size);

// The birth time of an open file in nanoseconds, or none where its file system reports none.
std::optional<uint64_t> BirthTimeOf(int handle);

// An open folder of copy-back records, or none.
class TRecordFolder {
public:
    TRecordFolder() = default;
    explicit TRecordFolder(int handle) : FHandle(handle) {}
    TRecordFolder(TRecordFolder&& other) noexcept : FHandle(std::exchange(other.FHandle, -1)) {}
    TRecordFolder& operator=(TRecordFolder&& other) noexcept {
        std::swap(FHandle, other.FHandle);
        return *this;
    }
    ~TRecordFolder();
    int Handle() const { return FHandle; }
    explicit operator bool() const { return FHandle >= 0; }

private:
    int FHandle = -1;
};

// This user's private folder of copy-back records ($XDG_STATE_HOME/lumivo/copy-backs, else
// ~/.local/state/lumivo/copy-backs), made 0700 where missing. None when there is none this user
// alone owns and may use (a link, another owner, open to others): copy-backs are then not recorded
// and never finished automatically.
TRecordFolder OpenCopyBackRecords() noexcept;

// Writes the record under the whole copy's identity and syncs it and the folder; raises EInOutError.
void WriteCopyBackRecord(int records, const TCopyBackRecord& record);
// The record kept for the whole copy of this identity; none when there is none or it is unreadable.
std::optional<TCopyBackRecord> ReadCopyBackRecord(int records, dev_t device, ino_t inode) noexcept;
void RemoveCopyBackRecord(int records, dev_t device, ino_t inode) noexcept;
// The identities of the whole copies that have records, as the records name them.
std::vector<std::pair<dev_t, ino_t>> ListCopyBackRecords(int records) noexcept;

}  // namespace lumivo
