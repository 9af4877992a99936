// Saves for the tests of copy-backs and leftovers: a saver that puts a fixed Exif block into JPEG
// pictures, and copy-backs stopped at a chosen point by failing one file operation.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "exif/base/jpeg_header_parser.h"
#include "exif/base/jpeg_writer.h"
#include "exif/base/update_in_place.h"
#include "exif/platform/fault_injection.h"
#include "support/test_support.h"

namespace lumivo::test {

class TExifSaver : public TFixedSource {
public:
    TExifSaver() : TFixedSource({'I', 'I', 0x2A, 0, 8, 0, 0, 0, 0, 0}) {}

    TGetSaveMethod Chooser() {
        return [this](TStream& stream) -> TSaveMethod {
            if (!StreamIsJPEG(stream)) return {};
            return [this](TStream& in, TStream& out) { RewriteJPEGWithMetadata(in, out, this, nullptr); };
        };
    }
};

// What the saver makes of a picture.
inline Bytes Saved(const Bytes& input) {
    TExifSaver saver;
    auto in = StreamOf(input);
    TMemoryStream out;
    RewriteJPEGWithMetadata(*in, out, &saver, nullptr);
    return ContentOf(out);
}

// A picture of more than one chunk of a copy-back's writes, so that it can stop between two.
inline Bytes LargePicture(char fill = 'x') {
    // Longer than the saver's, so that all that follows it moves and the new content is shorter.
    const Bytes exif = Segment(0xE1, Concat({ExifPayload('M'), Bytes(100, 0)}));
    Bytes picture = Jpeg({exif});
    Bytes comments;
    for (int i = 0; i < 24; ++i) {
        const Bytes comment = Segment(0xFE, Bytes(60000, static_cast<uint8_t>(fill + i % 3)));
        comments.insert(comments.end(), comment.begin(), comment.end());
    }
    // After SOI and the Exif segment, before the scan.
    picture.insert(picture.begin() + static_cast<ptrdiff_t>(2 + exif.size()), comments.begin(), comments.end());
    return picture;
}

inline std::vector<std::string> WholeCopiesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(TempFilePrefix) && name.ends_with(WholeCopySuffix)) names.push_back(name);
    }
    return names;
}

// Gives the test a record folder of its own (XDG_STATE_HOME), for as long as the object lives.
class TOwnStateHome {
public:
    TOwnStateHome() : FSaved(std::getenv("XDG_STATE_HOME") != nullptr ? std::getenv("XDG_STATE_HOME") : "") {
        ::setenv("XDG_STATE_HOME", FDir.Path().c_str(), 1);
    }
    ~TOwnStateHome() { ::setenv("XDG_STATE_HOME", FSaved.c_str(), 1); }
    TOwnStateHome(const TOwnStateHome&) = delete;
    TOwnStateHome& operator=(const TOwnStateHome&) = delete;
    const std::filesystem::path& Path() const { return FDir.Path(); }

private:
    std::string FSaved;
    TScratchDir FDir;
};

// The records the copy-backs of this test process keep.
inline std::vector<std::string> CopyBackRecords() {
    std::vector<std::string> names;
    const std::filesystem::path folder = std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "lumivo/copy-backs";
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

enum class TStopAt { BeforeTheFirstWrite, Midway, BeforeTheSize };

struct TStoppedCopyBack {
    std::string Whole;
    Bytes Old, New;
    std::string Error;
};

// Saves the picture, which has another name too and so is copied back, failing one file operation
// after the other until the copy-back stops where asked; answers what it left, or nothing.
inline std::optional<TStoppedCopyBack> StopCopyBack(const std::filesystem::path& photo, TStopAt where) {
    const Bytes old = ReadFile(photo);
    const Bytes created = Saved(old);
    for (uint64_t nth = 1; nth <= 3000; ++nth) {
        WriteFile(photo, old);
        TExifSaver saver;
        std::string error;
        ArmFileFault(nth, EIO);
        try {
            UpdateFileInPlace(photo.string(), saver.Chooser());
        } catch (const Exception& e) {
            error = e.what();
        }
        const bool fired = FileFaultFired();
        const TFileOp op = FiredFileOp();
        ArmFileFault(0, 0);
        if (!fired) return std::nullopt;
        const std::vector<std::string> wholes = WholeCopiesIn(photo.parent_path());
        if (wholes.empty()) continue;
        const Bytes now = ReadFile(photo);
        const bool there = where == TStopAt::BeforeTheFirstWrite ? now == old
                           : where == TStopAt::Midway ? op == TFileOp::Write && now != old && now != created
                                                      : op == TFileOp::Truncate;
        if (there && wholes.size() == 1) return TStoppedCopyBack{wholes[0], old, created, error};
        for (const std::string& name : wholes) std::filesystem::remove(photo.parent_path() / name);
        // Their records go too.
        RemoveLeftoverTempFiles(photo.parent_path().string());
    }
    return std::nullopt;
}

}  // namespace lumivo::test
