#include "exif/restore/restore_engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/file_keeping.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/metadata_block.h"
#include "exif/base/update_in_place.h"
#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_data.h"
#include "exif/platform/file_stream.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// The container a destination is restored with, with the setter a restore needs for a source
// whose XMP packet cannot be parsed.
class TWorkerExifData : public TExifData {
public:
    // The typed setter mirrors into the XMP packet and raises when it cannot be parsed. Such a
    // packet must not keep the Exif data from a destination: as the save itself does, it then
    // travels as it was loaded and only the tag takes the value.
    void SetMainOrientation(TTiffOrientation value) {
        KeepingAnUnreadablePacket([&] { SetOrientation(value); },
                                  [&] { GetSection(esGeneral).SetWordValue(ttOrientation, 0, value); });
    }
};

// The source file's bytes, read once before any destination is touched. Every destination starts
// from a container loaded afresh from them, so nothing one save changes in a container (pixel
// size, thumbnail, orientation, a used-up offset schema) reaches the next, and no load meets a
// save of the source file when it is a destination too.
class TSource {
public:
    // withIPTC reads the source's IPTC data too; damaged IPTC data then refuses the source.
    TSource(const std::string& fileName, bool withIPTC) : FFileName(fileName) {
        try {
            TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
            int64_t size = file.Size();
            FBytes.resize(static_cast<size_t>(size));
            if (!FBytes.empty()) file.ReadBuffer(FBytes.data(), static_cast<int64_t>(FBytes.size()));
        } catch (const std::exception& e) {
            throw ERestoreSourceError("cannot load " + fileName + ": " + e.what());
        }
        TWorkerExifData probe;
        if (!LoadInto(probe) || probe.Empty()) throw ERestoreSourceError("no Exif data in " + fileName);
        FOrientation = probe.Orientation();
        FPixelSize = PixelSizeOf(probe);
        if (withIPTC) {
            try {
                FIPTC = IPTCOf(FBytes);
            } catch (const std::exception& e) {
                throw ERestoreSourceError("cannot read the IPTC data in " + fileName + ": " + e.what());
            }
        }
    }

    // Read-only use of the bytes, so several workers may load at once.
    bool LoadInto(TExifData& data) const {
        TUserMemoryStream stream(FBytes.data(), static_cast<int64_t>(FBytes.size()));
        return data.LoadFromGraphic(stream);
    }
    TTiffOrientation Orientation() const { return FOrientation; }
    // The IIM bytes of the source's IPTC data; empty when it has none.
    std::span<const uint8_t> IPTC() const { return FIPTC; }
    const std::optional<TSourcePixelSize>& PixelSize() const { return FPixelSize; }

private:
    // As the source holds them: nothing is lost or made up on the way.
    static std::vector<uint8_t> IPTCOf(const std::vector<uint8_t>& bytes) {
        TUserMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
        return ReadIPTCBytes(stream);
    }

    // ExifImageWidth/Height, or a JPEG's frame size when one of them is missing.
    std::optional<TSourcePixelSize> PixelSizeOf(const TExifData& data) const {
        TLongWordTagValue width = data.ExifImageWidth(), height = data.ExifImageHeight();
        if (!width.MissingOrInvalid() && !height.MissingOrInvalid())
            return TSourcePixelSize{width.Value(), height.Value()};
        TUserMemoryStream stream(FBytes.data(), static_cast<int64_t>(FBytes.size()));
        uint16_t frameWidth, frameHeight;
        if (StreamIsJPEG(stream) && ReadJPEGFrameSize(stream, frameWidth, frameHeight))
            return TSourcePixelSize{frameWidth, frameHeight};
        return std::nullopt;
    }

    std::string FFileName;
    std::vector<uint8_t> FBytes;
    TTiffOrientation FOrientation = toUndefined;
    std::optional<TSourcePixelSize> FPixelSize;
    std::vector<uint8_t> FIPTC;
};

// What a destination's save carries besides the container: the source's IPTC data when asked for
// and there is any.
std::optional<TBytesPersist> CarriedIPTC(const TSource& source) {
    if (source.IPTC().empty()) return std::nullopt;
    return TBytesPersist(source.IPTC());
}

// What is done to one destination with a container freshly loaded from its source.
using TDestinationStep =
    std::function<void(const TSource& source, TWorkerExifData& data, TRestoreResult& result)>;

// Destinations worked on by one worker, one after the other, from one source: a shoot's original
// with its edits, or the names of one file (the same path twice, a link, the source itself), since
// two saves of one file would lock each other out.
struct TWorkGroup {
    // The group's own source, read by the worker that takes the group; empty for the run's one.
    std::string SourceName;
    std::vector<size_t> Files;
};

// Names that cannot be looked at are taken as files of their own; their work fails on its own
// terms.
std::vector<TWorkGroup> GroupBySameFile(std::span<const std::string> names) {
    std::vector<TWorkGroup> groups;
    std::map<std::pair<dev_t, ino_t>, size_t> groupOfFile;
    for (size_t i = 0; i < names.size(); ++i) {
        struct stat info {};
        if (::stat(names[i].c_str(), &info) == 0) {
            auto [found, added] = groupOfFile.try_emplace({info.st_dev, info.st_ino}, groups.size());
            if (!added) {
                groups[found->second].Files.push_back(i);
                continue;
            }
        }
        groups.push_back({{}, {i}});
    }
    return groups;
}

// What saves killed before in the destinations' folders left behind goes first, once a folder.
void RemoveLeftovers(std::span<const std::string> files, const TRestoreOptions& options) {
    std::set<std::string> folders;
    for (const std::string& name : files) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr), &std::free);
        if (!resolved) continue;
        std::string path = resolved.get();
        folders.insert(path.substr(0, path.find_last_of('/') + 1));
    }
    for (const std::string& folder : folders) {
        for (const std::string& warning : RemoveLeftoverTempFiles(folder))
            if (options.OnWarning) options.OnWarning(warning);
    }
}

// One destination: its backup first, then the step, then its old times back.
void WorkOn(const TSource& source, const TRestoreOptions& options, const TDestinationStep& step,
            TRestoreResult& result) {
    std::optional<TFileTimes> times;
    if (options.PreserveTime) times = ReadFileTimes(result.FileName);
    if (options.Backup) WriteBackupCopy(result.FileName);
    TWorkerExifData data;
    if (!source.LoadInto(data)) throw ERestoreSourceError("cannot load the source");
    // The IPTC data of the source's Exif block would replace a Photoshop destination's own.
    if (!options.CarryIPTC) data.EmbeddedIPTC().Clear();
    step(source, data, result);
    if (times) {
        try {
            SetFileTimes(result.FileName, *times);
        } catch (const Exception& e) {
            throw EInOutError(std::string("the metadata was saved, but ") + e.what(), EIO);
        }
    }
}

// A shared source serves every group without one of its own. A group's own source that cannot be
// used fails the group's destinations, not the run.
std::vector<TRestoreResult> RunOnWorkers(const TSource* shared, std::span<const std::string> files,
                                         std::span<const std::string> sourceNames,
                                         std::vector<TWorkGroup> groups, const TRestoreOptions& options,
                                         const TDestinationStep& step) {
    std::vector<TRestoreResult> results(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        results[i].FileName = files[i];
        results[i].Source = sourceNames[i];
    }
    if (files.empty()) return results;
    RemoveLeftovers(files, options);

    const size_t workers = std::clamp<size_t>(options.Jobs, 1, groups.size());
    std::atomic<size_t> nextGroup{0};
    std::atomic<bool> stop{false};
    std::mutex progressLock;
    size_t done = 0;
    std::exception_ptr failure;

    auto finish = [&](TRestoreResult& result) {
        std::lock_guard guard(progressLock);
        ++done;
        if (options.OnProgress) options.OnProgress(done, files.size(), result);
    };
    auto fail = [](TRestoreResult& result, const std::string& error) {
        TRestoreResult failed;
        failed.FileName = std::move(result.FileName);
        failed.Source = std::move(result.Source);
        failed.Error = error;
        result = std::move(failed);
    };

    auto work = [&] {
        try {
            for (size_t g; !stop && (g = nextGroup.fetch_add(1)) < groups.size();) {
                const TWorkGroup& group = groups[g];
                std::unique_ptr<TSource> own;
                std::string sourceError;
                if (!group.SourceName.empty()) {
                    try {
                        own = std::make_unique<TSource>(group.SourceName, options.CarryIPTC);
                    } catch (const std::exception& e) {
                        sourceError = e.what();
                    }
                    if (options.OnSourceRead) {
                        std::lock_guard guard(progressLock);
                        options.OnSourceRead(group.SourceName);
                    }
                }
                const TSource* source = own ? own.get() : shared;
                for (size_t index : group.Files) {
                    TRestoreResult& result = results[index];
                    if (source == nullptr) {
                        fail(result, sourceError);
                    } else {
                        try {
                            WorkOn(*source, options, step, result);
                            result.Ok = true;
                        } catch (const std::exception& e) {
                            fail(result, e.what());
                        }
                    }
                    finish(result);
                }
            }
        } catch (...) {
            // Only the callbacks or memory can get here; the run ends and says so.
            std::lock_guard guard(progressLock);
            if (!failure) failure = std::current_exception();
            stop = true;
        }
    };

    {
        std::vector<std::jthread> threads;
        try {
            threads.reserve(workers - 1);
            for (size_t worker = 1; worker < workers; ++worker) threads.emplace_back(work);
        } catch (const std::exception&) {
            // Fewer threads than asked for still do all the work.
        }
        work();
    }
    if (failure) std::rethrow_exception(failure);
    return results;
}

// The run's one source for every file.
std::vector<TRestoreResult> RunFromOneSource(const std::string& sourceName,
                                             std::span<const std::string> files,
                                             const TRestoreOptions& options, const TDestinationStep& step) {
    const TSource source(sourceName, options.CarryIPTC);
    if (options.OnSourceRead) options.OnSourceRead(sourceName);
    const std::vector<std::string> sourceNames(files.size(), sourceName);
    return RunOnWorkers(&source, files, sourceNames, GroupBySameFile(files), options, step);
}

class ENotAJPEG : public Exception {
public:
    ENotAJPEG() : Exception("not a JPEG file") {}
};

class ENoJPEGFrame : public Exception {
public:
    ENoJPEGFrame() : Exception("no frame header in the JPEG file") {}
};

}  // namespace

TTiffOrientation OrientationToWrite(TOrientationPolicy policy, TTiffOrientation sourceOrientation,
                                    std::optional<TSourcePixelSize> sourceSize, uint32_t width,
                                    uint32_t height) {
    switch (policy) {
        case TOrientationPolicy::Reset:
            return toTopLeft;
        case TOrientationPolicy::Auto: {
            // Orientations 5 to 8 swap the sides for display; an editor that turned the pixels
            // upright wrote them with the sides swapped, and the tag would turn them once more.
            bool turning = sourceOrientation >= toLeftTop && sourceOrientation <= toLeftBottom;
            if (turning && sourceSize && width == sourceSize->Height && height == sourceSize->Width)
                return toTopLeft;
            return sourceOrientation;
        }
        case TOrientationPolicy::Keep:
        default:
            return sourceOrientation;
    }
}

namespace {

void Restore(const TSource& source, TOrientationPolicy policy, TWorkerExifData& data,
             TRestoreResult& result) {
    uint16_t width, height;
    {
        // Closed before the save, which locks every other opener out.
        TFileStream picture(result.FileName, fmOpenRead | fmShareDenyWrite);
        if (!StreamIsJPEG(picture)) throw ENotAJPEG();
        if (!ReadJPEGFrameSize(picture, width, height)) throw ENoJPEGFrame();
        data.SetPixelSize(width, height);
        data.CreateThumbnail(picture, RestoreThumbnailWidth, RestoreThumbnailHeight);
    }
    // The source's tag travels as it is unless the policy turns the picture upright.
    const TTiffOrientation orientation =
        OrientationToWrite(policy, source.Orientation(), source.PixelSize(), width, height);
    if (policy == TOrientationPolicy::Reset || orientation != source.Orientation())
        data.SetMainOrientation(orientation);
    std::optional<TBytesPersist> iptc = CarriedIPTC(source);
    data.SaveToGraphic(result.FileName, iptc ? &*iptc : nullptr);
    result.Width = width;
    result.Height = height;
    result.ThumbnailWidth = data.Thumbnail().Width();
    result.ThumbnailHeight = data.Thumbnail().Height();
    uint16_t written;
    if (data.GetSection(esGeneral).TryGetWordValue(ttOrientation, 0, written)) result.Orientation = written;
}

}  // namespace

std::vector<TRestoreResult> RestoreMetadata(const std::string& source,
                                            std::span<const std::string> destinations,
                                            const TRestoreOptions& options) {
    const TOrientationPolicy policy = options.Orientation;
    return RunFromOneSource(source, destinations, options,
                            [policy](const TSource& from, TWorkerExifData& data, TRestoreResult& result) {
                                Restore(from, policy, data, result);
                            });
}

std::vector<TRestoreResult> RestoreShoot(std::span<const TRestoreGroup> groups,
                                         const TRestoreOptions& options) {
    std::vector<std::string> files, sourceNames;
    std::vector<TWorkGroup> work;
    for (const TRestoreGroup& group : groups) {
        TWorkGroup unit{group.Source, {}};
        for (const std::string& destination : group.Destinations) {
            unit.Files.push_back(files.size());
            files.push_back(destination);
            sourceNames.push_back(group.Source);
        }
        if (!unit.Files.empty()) work.push_back(std::move(unit));
    }
    const TOrientationPolicy policy = options.Orientation;
    return RunOnWorkers(nullptr, files, sourceNames, std::move(work), options,
                        [policy](const TSource& from, TWorkerExifData& data, TRestoreResult& result) {
                            Restore(from, policy, data, result);
                        });
}

std::vector<TRestoreResult> WriteMetadata(const std::string& source, std::span<const std::string> targets,
                                          const TRestoreOptions& options) {
    return RunFromOneSource(source, targets, options,
                            [](const TSource& from, TWorkerExifData& data, TRestoreResult& result) {
                                std::optional<TBytesPersist> iptc = CarriedIPTC(from);
                                data.SaveToGraphic(result.FileName, iptc ? &*iptc : nullptr);
                            });
}

}  // namespace lumivo
