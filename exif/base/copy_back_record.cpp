/*
 * Keeps per-file copy-back records as small text files in a private state folder, named by the
 * device and inode of the whole file and written with a temporary name, fsync and rename so a
 * reader sees either the old or the new record. Text and Parse convert a TCopyBackRecord to and
 * from an eight-line format whose names are hex-encoded and whose piece checksums are counted
 * lists. PieceEnds cuts a file range into pieces so that both the old and new sizes fall on piece
 * boundaries, and SumPieces gives a CRC-32 for each piece and for the whole. OpenCopyBackRecords
 * yields the folder handle that all the other record calls take, and reading, removing and listing
 * report failure as an empty result rather than throwing.
 */
#include "exif/base/copy_back_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "exif/platform/exceptions.h"
#include "exif/platform/format.h"

namespace lumivo {

namespace {

// A record names a few files and holds two checksums per piece: even the pieces of the largest
// picture the program takes fit well below this.
constexpr size_t RecordLimit = 64u << 20;
constexpr std::string_view RecordSuffix = ".record";

uint32_t Crc(uint32_t crc, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        // zlib's crc32 takes a uInt length, so larger buffers are fed in chunks of at most 2^30
        // bytes.
        const auto n = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        crc = static_cast<uint32_t>(::crc32(crc, bytes, n));
        bytes += n;
        size -= n;
    }
    return crc;
}

std::string RecordName(dev_t device, ino_t inode) {
    // Device 2049 and inode 77 give "2049-77.record", the form ListCopyBackRecords parses back.
    return std::to_string(device) + "-" + std::to_string(inode) + std::string(RecordSuffix);
}

// Names go in as hex, so that no byte of a name can end a line.
std::string Hex(std::string_view text) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(text.size() * 2);
    for (char c : text) {
        // Each byte becomes two lowercase digits, high nibble first: "ab" is written as "6162".
        hex += Digits[static_cast<uint8_t>(c) >> 4];
        hex += Digits[static_cast<uint8_t>(c) & 0xF];
    }
    return hex;
}

// Reads the fields of one line in turn; any fault leaves it failed.
class TFields {
public:
    explicit TFields(std::string_view line) : FRest(line) {}
    // Ok also requires the whole line to be consumed, so a trailing extra field fails it.
    bool Ok() const { return FOk && FRest.empty(); }

    std::string_view Word() {
        while (!FRest.empty() && FRest.front() == ' ') FRest.remove_prefix(1);
        size_t end = std::min(FRest.find(' '), FRest.size());
        std::string_view word = FRest.substr(0, end);
        FRest.remove_prefix(end);
        // An empty word, whether from a missing field or the end of the line, marks the line
        // failed.
        if (word.empty()) FOk = false;
        return word;
    }
    template <class T>
    T Number(int base = 10) {
        std::string_view word = Word();
        T value{};
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
        // The whole word must be a number in range; "12x" or an overflowing value fails.
        if (error != std::errc() || end != word.data() + word.size()) FOk = false;
        return value;
    }
    std::optional<uint64_t> NumberOrNone() {
        std::string_view word = Word();
        // "none" is the form Text writes for a missing birth time.
        if (word == "none") return std::nullopt;
        uint64_t value = 0;
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || end != word.data() + word.size()) FOk = false;
        return value;
    }
    std::string Name() {
        std::string_view word = Word();
        std::string text;
        // An odd number of hex digits cannot form whole bytes and fails the line.
        if (word.size() % 2 != 0) FOk = false;
        for (size_t i = 0; FOk && i + 1 < word.size(); i += 2) {
            uint8_t byte = 0;
            auto [end, error] = std::from_chars(word.data() + i, word.data() + i + 2, byte, 16);
            if (error != std::errc() || end != word.data() + i + 2) FOk = false;
            text += static_cast<char>(byte);
        }
        return text;
    }
    std::vector<uint32_t> Checksums() {
        auto count = Number<size_t>();
        std::vector<uint32_t> sums;
        // Each checksum takes at least two characters of what is left.
        if (!FOk || count > FRest.size() / 2) {
            FOk = false;
            return sums;
        }
        sums.reserve(count);
        for (size_t i = 0; FOk && i < count; ++i) sums.push_back(Number<uint32_t>(16));
        return sums;
    }

private:
    std::string_view FRest;
    bool FOk = true;
};

std::string Text(const TCopyBackRecord& r) {
    auto sums = [](const std::vector<uint32_t>& pieces) {
        std::string text = std::to_string(pieces.size());
        char hex[12];
        for (uint32_t sum : pieces) {
            // At most a space and eight hex digits plus the NUL, so 12 bytes always suffice.
            std::snprintf(hex, sizeof hex, " %x", sum);
            text += hex;
        }
        return text;
    };
    return "lumivo-copy-back 1\n"
           "folder " + Hex(r.Folder) + "\n" +
           "whole " + Hex(r.WholeName) + " " + std::to_string(r.WholeDevice) + " " +
           std::to_string(r.WholeInode) + "\n" +
           "target " + Hex(r.TargetName) + " " + std::to_string(r.TargetDevice) + " " +
           std::to_string(r.TargetInode) + " " +
           (r.TargetBirth ? std::to_string(*r.TargetBirth) : std::string("none")) + "\n" +
           "start " + std::to_string(r.StartSize) + " " + std::to_string(r.StartModified) + " " +
           std::to_string(r.StartChanged) + "\n" +
           "new " + std::to_string(r.NewSize) + " " + std::to_string(r.NewChecksum) + "\n" +
           "old-pieces " + sums(r.OldPieces) + "\n" +
           "new-pieces " + sums(r.NewPieces) + "\n";
}

std::optional<TCopyBackRecord> Parse(std::string_view text) {
    TCopyBackRecord r;
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        // Every line, including the last, must end in a newline; text without a final newline is
        // refused.
        if (end == std::string_view::npos) return std::nullopt;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.size() != 8 || lines[0] != "lumivo-copy-back 1") return std::nullopt;
    auto line = [&](size_t i, std::string_view key) {
        TFields fields(lines[i]);
        // A wrong key yields fields over an empty line, whose first read fails it, so the record
        // is refused in the check below.
        if (fields.Word() != key) return TFields(std::string_view());
        return fields;
    };
    TFields folder = line(1, "folder");
    r.Folder = folder.Name();
    TFields whole = line(2, "whole");
    r.WholeName = whole.Name();
    r.WholeDevice = whole.Number<dev_t>();
    r.WholeInode = whole.Number<ino_t>();
    TFields target = line(3, "target");
    r.TargetName = target.Name();
    r.TargetDevice = target.Number<dev_t>();
    r.TargetInode = target.Number<ino_t>();
    r.TargetBirth = target.NumberOrNone();
    TFields start = line(4, "start");
    r.StartSize = start.Number<int64_t>();
    r.StartModified = start.Number<int64_t>();
    r.StartChanged = start.Number<int64_t>();
    TFields created = line(5, "new");
    r.NewSize = created.Number<int64_t>();
    r.NewChecksum = created.Number<uint32_t>();
    TFields oldPieces = line(6, "old-pieces");
    r.OldPieces = oldPieces.Checksums();
    TFields newPieces = line(7, "new-pieces");
    r.NewPieces = newPieces.Checksums();
    // The fields are all read first and checked together; any line with a bad, missing or extra
    // field refuses the whole record.
    for (const TFields* f : {&folder, &whole, &target, &start, &created, &oldPieces, &newPieces})
        if (!f->Ok()) return std::nullopt;
    if (r.StartSize < 0 || r.NewSize < 0) return std::nullopt;
    return r;
}

// Opens or makes a folder below the parent that only this user owns and uses.
int OpenPrivateFolder(int parent, const char* name, bool checkOwner) {
    // An existing folder is reused; the O_NOFOLLOW open below refuses a symbolic link in its
    // place.
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return -1;
    int handle = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) return -1;
    struct stat info {};
    // Only with checkOwner is the folder required to belong to the effective user with no group or
    // other permissions.
    if (checkOwner && (::fstat(handle, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
                       (info.st_mode & 077) != 0)) {
        ::close(handle);
        return -1;
    }
    return handle;
}

[[noreturn]] void RaiseRecordError(const std::string& what, int error) {
    throw EInOutError(Format("copy-back record %s: %s", {what, std::strerror(error)}), error);
}

}  // namespace

std::vector<int64_t> PieceEnds(int64_t oldSize, int64_t newSize) {
    std::vector<int64_t> ends;
    const int64_t last = std::max(oldSize, newSize);
    for (int64_t at = 0; at < last;) {
        int64_t next = at + std::min(CopyBackPieceSize, last - at);
        // Each old and new size is forced onto a piece end. Were the piece size 10, with old size
        // 25 and new size 12, the ends would be 10, 12, 22, 25.
        if (at < oldSize && oldSize < next) next = oldSize;
        if (at < newSize && newSize < next) next = newSize;
        ends.push_back(next);
        at = next;
    }
    return ends;
}

TPieceSums SumPieces(TStream& stream, const std::vector<int64_t>& ends, int64_t size) {
    TPieceSums sums;
    sums.Whole = static_cast<uint32_t>(::crc32(0, nullptr, 0));
    std::vector<uint8_t> buffer(static_cast<size_t>(CopyBackPieceSize));
    stream.SetPosition(0);
    int64_t at = 0;
    for (int64_t end : ends) {
        // Only pieces ending within size are read, so Pieces covers the stream's first size bytes
        // when size is one of the ends, and Whole is their combined CRC.
        if (end > size) break;
        const auto n = static_cast<size_t>(end - at);
        stream.ReadBuffer(buffer.data(), static_cast<int64_t>(n));
        sums.Pieces.push_back(Crc(static_cast<uint32_t>(::crc32(0, nullptr, 0)), buffer.data(), n));
        sums.Whole = Crc(sums.Whole, buffer.data(), n);
        at = end;
    }
    return sums;
}

std::optional<uint64_t> BirthTimeOf(int handle) {
    struct statx info {};
    if (::statx(handle, "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0)
        return std::nullopt;
    // Nanoseconds since the epoch; nothing when the file system does not report a birth time.
    return static_cast<uint64_t>(info.stx_btime.tv_sec) * 1000000000u + info.stx_btime.tv_nsec;
}

TRecordFolder::~TRecordFolder() {
    if (FHandle >= 0) ::close(FHandle);
}

TRecordFolder OpenCopyBackRecords() noexcept {
    std::string base;
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_STATE_HOME is to be ignored.
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local/state";
    } else {
        return {};
    }
    try {
        // The levels above are the user's choice; they are made where missing, private.
        for (size_t slash = base.find('/', 1); slash != std::string::npos; slash = base.find('/', slash + 1))
            (void)::mkdir(base.substr(0, slash).c_str(), 0700);
    } catch (const std::exception&) {
        return {};
    }
    (void)::mkdir(base.c_str(), 0700);
    int baseHandle = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseHandle < 0) return {};
    // Only the innermost copy-backs folder is checked for owner and permissions.
    int program = OpenPrivateFolder(baseHandle, "lumivo", false);
    ::close(baseHandle);
    if (program < 0) return {};
    int records = OpenPrivateFolder(program, "copy-backs", true);
    ::close(program);
    // A failed open yields a folder holding -1, which the destructor leaves unclosed.
    return TRecordFolder(records);
}

void WriteCopyBackRecord(int records, const TCopyBackRecord& record) {
    const std::string name = RecordName(record.WholeDevice, record.WholeInode);
    const std::string temporary = name + ".new";
    const std::string text = Text(record);
    // O_TRUNC overwrites any temporary left from an earlier attempt; O_NOFOLLOW refuses a symbolic
    // link under that name.
    int handle = ::openat(records, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle < 0) RaiseRecordError(temporary, errno);
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(handle, text.data() + written, text.size() - written);
        // A write interrupted by a signal is retried; a zero-byte write is treated as an I/O
        // error.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            ::close(handle);
            ::unlinkat(records, temporary.c_str(), 0);
            RaiseRecordError(temporary, error);
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(handle) != 0 || ::close(handle) != 0) {
        int error = errno;
        ::unlinkat(records, temporary.c_str(), 0);
        RaiseRecordError(temporary, error);
    }
    // The rename replaces any earlier record for the same file in one step, so a reader never sees
    // a half-written record.
    if (::renameat(records, temporary.c_str(), records, name.c_str()) != 0) {
        int error = errno;
        ::unlinkat(records, temporary.c_str(), 0);
        RaiseRecordError(name, error);
    }
    // Syncing the folder makes the rename durable; if that fails, the new record is removed
    // instead of being left in an uncertain state.
    if (::fsync(records) != 0) {
        int error = errno;
        ::unlinkat(records, name.c_str(), 0);
        RaiseRecordError(name, error);
    }
}

std::optional<TCopyBackRecord> ReadCopyBackRecord(int records, dev_t device, ino_t inode) noexcept {
    try {
        const std::string name = RecordName(device, inode);
        // O_NONBLOCK keeps the open from blocking if a FIFO sits under the name; the regular-file
        // check below then refuses it.
        int handle = ::openat(records, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (handle < 0) return std::nullopt;
        // Closes the handle on every return path, including the exception path.
        std::unique_ptr<int, void (*)(int*)> closer(&handle, [](int* h) { ::close(*h); });
        struct stat info {};
        if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
            info.st_size < 0 || static_cast<uint64_t>(info.st_size) > RecordLimit)
            return std::nullopt;
        std::string text(static_cast<size_t>(info.st_size), '\0');
        size_t got = 0;
        while (got < text.size()) {
            ssize_t n = ::read(handle, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // A file that shrank while being read ends at zero bytes and is refused rather than
            // parsed short.
            if (n <= 0) return std::nullopt;
            got += static_cast<size_t>(n);
        }
        std::optional<TCopyBackRecord> record = Parse(text);
        // A record whose contents name a different file than its own name is refused.
        if (record && (record->WholeDevice != device || record->WholeInode != inode)) return std::nullopt;
        return record;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void RemoveCopyBackRecord(int records, dev_t device, ino_t inode) noexcept {
    try {
        // The folder is only synced when a record was actually removed.
        if (::unlinkat(records, RecordName(device, inode).c_str(), 0) == 0) (void)::fsync(records);
    } catch (const std::exception&) {
        // Out of memory: a record whose copy is gone goes with a later cleanup.
    }
}

std::vector<std::pair<dev_t, ino_t>> ListCopyBackRecords(int records) noexcept {
    std::vector<std::pair<dev_t, ino_t>> found;
    try {
        // A fresh handle is opened because fdopendir takes ownership of it and closedir closes it,
        // leaving the caller's records handle open.
        int handle = ::openat(records, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (handle < 0) return found;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(handle), &::closedir);
        if (!dir) {
            ::close(handle);
            return found;
        }
        while (const dirent* entry = ::readdir(dir.get())) {
            std::string_view name = entry->d_name;
            // Temporaries end in ".record.new", so they are skipped here.
            if (!name.ends_with(RecordSuffix)) continue;
            name.remove_suffix(RecordSuffix.size());
            size_t dash = name.find('-');
            if (dash == std::string_view::npos) continue;
            dev_t device{};
            ino_t inode{};
            auto [end1, error1] = std::from_chars(name.data(), name.data() + dash, device);
            auto [end2, error2] = std::from_chars(name.data() + dash + 1, name.data() + name.size(), inode);
            // Both numbers must fill their parts exactly; any other name, such as one with extra
            // text or a missing number, is left out.
            if (error1 == std::errc() && error2 == std::errc() && end1 == name.data() + dash &&
                end2 == name.data() + name.size())
                found.emplace_back(device, inode);
        }
    } catch (const std::exception&) {
    }
    return found;
}

}  // namespace lumivo
