#include "exif/restore/restore_engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/model/exif_data.h"
#include "exif/platform/file_stream.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// The container a worker holds, with the setters a restore needs for a source whose XMP packet
// cannot be parsed.
class TWorkerExifData : public TExifData {
public:
    // The typed setters mirror into the XMP packet and raise when it cannot be parsed. Such a
    // packet must not keep the Exif data from a destination: as the save itself does, it then
    // travels as it was loaded and only the tag takes the value.
    void SetMainOrientation(TTiffOrientation value) {
        Mirrored([&] { SetOrientation(value); },
                 [&] {
                     if (value == toUndefined) {
                         GetSection(esGeneral).Remove(ttOrientation);
                     } else {
                         GetSection(esGeneral).SetWordValue(ttOrientation, 0, value);
                     }
                 });
    }

    // A save that has to move the maker note records the move in the OffsetSchema tag, and the
    // next save would take that record for the source's own and move it once more. Put back as it
    // was loaded, each save starts where the first did.
    void RememberLoadedOffsetSchema() {
        FLoadedOffsetSchema.reset();
        if (TExifTag* tag = GetSection(esDetails).Find(ttOffsetSchema)) {
            FLoadedOffsetSchema =
                TTagCopy{static_cast<TTiffDataType>(tag->DataType()), tag->ElementCount(),
                         std::vector<uint8_t>(tag->DataBytes(), tag->DataBytes() + tag->DataSize())};
        }
    }
    void RestoreLoadedOffsetSchema() {
        if (!FLoadedOffsetSchema) {
            GetSection(esDetails).Remove(ttOffsetSchema);
            return;
        }
        GetSection(esDetails).AddOrUpdate(ttOffsetSchema, FLoadedOffsetSchema->Type,
                                          FLoadedOffsetSchema->Count, FLoadedOffsetSchema->Bytes.data());
    }

private:
    struct TTagCopy {
        TTiffDataType Type;
        int32_t Count;
        std::vector<uint8_t> Bytes;
    };

    std::optional<TTagCopy> FLoadedOffsetSchema;

    template <class TTyped, class TTagsOnly>
    void Mirrored(TTyped&& typed, TTagsOnly&& tagsOnly) {
        std::shared_ptr<IMetadataBlock> waiting = XMPPacket().DataToLazyLoad();
        try {
            typed();
        } catch (const EInvalidXMPPacket&) {
            if (waiting) XMPPacket().SetDataToLazyLoad(std::move(waiting));
            tagsOnly();
        }
    }
};

// The destination a worker is about to change, with the result it fills in.
using TDestinationStep = std::function<void(TWorkerExifData& data, TRestoreResult& result)>;

std::unique_ptr<TWorkerExifData> LoadSource(const std::string& source) {
    auto data = std::make_unique<TWorkerExifData>();
    bool recognised = false;
    try {
        recognised = data->LoadFromGraphic(source);
    } catch (const std::exception& e) {
        throw ERestoreSourceError("cannot load " + source + ": " + e.what());
    }
    if (!recognised || data->Empty()) throw ERestoreSourceError("no Exif data in " + source);
    data->RememberLoadedOffsetSchema();
    return data;
}

std::optional<TSourcePixelSize> SourcePixelSize(const std::string& source, const TExifData& data) {
    TLongWordTagValue width = data.ExifImageWidth(), height = data.ExifImageHeight();
    if (!width.MissingOrInvalid() && !height.MissingOrInvalid())
        return TSourcePixelSize{width.Value(), height.Value()};
    // Without the tags only a JPEG says its size cheaply; a file that changed since it was loaded
    // just leaves the size unknown.
    try {
        TFileStream stream(source, fmOpenRead | fmShareDenyWrite);
        uint16_t frameWidth, frameHeight;
        if (StreamIsJPEG(stream) && ReadJPEGFrameSize(stream, frameWidth, frameHeight))
            return TSourcePixelSize{frameWidth, frameHeight};
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Lists of indexes into the names, one list per file: two names of one file (the same path twice,
// a link, the source itself) are worked on in turn, never at once. Names that cannot be looked at
// are taken as files of their own; their work fails on its own terms.
std::vector<std::vector<size_t>> GroupBySameFile(std::span<const std::string> names) {
    std::vector<std::vector<size_t>> groups;
    std::map<std::pair<dev_t, ino_t>, size_t> groupOfFile;
    for (size_t i = 0; i < names.size(); ++i) {
        struct stat info {};
        if (::stat(names[i].c_str(), &info) == 0) {
            auto [found, added] = groupOfFile.try_emplace({info.st_dev, info.st_ino}, groups.size());
            if (!added) {
                groups[found->second].push_back(i);
                continue;
            }
        }
        groups.push_back({i});
    }
    return groups;
}

// Runs the step for every file on the workers. The first worker's container is the one already
// loaded; the others load theirs before anyone starts saving, so that no load meets a save of the
// source (when it is also a destination) holding its lock.
std::vector<TRestoreResult> RunOnWorkers(std::unique_ptr<TWorkerExifData> loaded, const std::string& source,
                                         std::span<const std::string> files, const TRestoreOptions& options,
                                         const TDestinationStep& step) {
    std::vector<TRestoreResult> results(files.size());
    for (size_t i = 0; i < files.size(); ++i) results[i].FileName = files[i];
    if (files.empty()) return results;

    const std::vector<std::vector<size_t>> groups = GroupBySameFile(files);
    const size_t workers = std::clamp<size_t>(options.Jobs, 1, groups.size());
    std::vector<std::unique_ptr<TWorkerExifData>> containers(workers);
    std::vector<std::string> loadErrors(workers);
    containers[0] = std::move(loaded);

    std::latch allLoaded(static_cast<std::ptrdiff_t>(workers));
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
    auto work = [&](size_t worker) {
        if (!containers[worker]) {
            try {
                containers[worker] = LoadSource(source);
            } catch (const std::exception& e) {
                loadErrors[worker] = e.what();
            } catch (...) {
                loadErrors[worker] = "cannot load " + source;
            }
        }
        allLoaded.arrive_and_wait();
        try {
            for (size_t g; !stop && (g = nextGroup.fetch_add(1)) < groups.size();) {
                for (size_t index : groups[g]) {
                    TRestoreResult& result = results[index];
                    if (!loadErrors[worker].empty()) {
                        result.Error = loadErrors[worker];
                    } else {
                        try {
                            step(*containers[worker], result);
                            result.Ok = true;
                        } catch (const std::exception& e) {
                            // Nothing of it was written: the file is as it was.
                            TRestoreResult failed;
                            failed.FileName = std::move(result.FileName);
                            failed.Error = e.what();
                            result = std::move(failed);
                        }
                    }
                    finish(result);
                }
            }
        } catch (...) {
            // Only the progress callback or memory can get here; the run ends and says so.
            std::lock_guard guard(progressLock);
            if (!failure) failure = std::current_exception();
            stop = true;
        }
    };

    {
        std::vector<std::jthread> threads;
        for (size_t worker = 1; worker < workers; ++worker) {
            try {
                threads.emplace_back(work, worker);
            } catch (const std::system_error&) {
                // Fewer threads than asked for still do all the work.
                allLoaded.count_down(static_cast<std::ptrdiff_t>(workers - worker));
                break;
            }
        }
        work(0);
    }
    if (failure) std::rethrow_exception(failure);
    return results;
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

std::vector<TRestoreResult> RestoreMetadata(const std::string& source,
                                            std::span<const std::string> destinations,
                                            const TRestoreOptions& options) {
    std::unique_ptr<TWorkerExifData> loaded = LoadSource(source);
    const TTiffOrientation sourceOrientation = loaded->Orientation();
    const std::optional<TSourcePixelSize> sourceSize = SourcePixelSize(source, *loaded);
    const TOrientationPolicy policy = options.Orientation;

    // Everything a destination changes in the container is set anew for each one, so nothing of
    // one destination reaches the next.
    auto restore = [&](TWorkerExifData& data, TRestoreResult& result) {
        uint16_t width, height;
        {
            // Closed before the save, which locks every other opener out.
            TFileStream picture(result.FileName, fmOpenRead | fmShareDenyWrite);
            if (!StreamIsJPEG(picture)) throw ENotAJPEG();
            if (!ReadJPEGFrameSize(picture, width, height)) throw ENoJPEGFrame();
            data.SetPixelSize(width, height);
            data.CreateThumbnail(picture, RestoreThumbnailWidth, RestoreThumbnailHeight);
        }
        const TTiffOrientation orientation =
            OrientationToWrite(policy, sourceOrientation, sourceSize, width, height);
        data.SetMainOrientation(orientation);
        data.RestoreLoadedOffsetSchema();
        data.SaveToGraphic(result.FileName);
        result.Width = width;
        result.Height = height;
        result.ThumbnailWidth = data.Thumbnail().Width();
        result.ThumbnailHeight = data.Thumbnail().Height();
        if (orientation != toUndefined) result.Orientation = orientation;
    };
    return RunOnWorkers(std::move(loaded), source, destinations, options, restore);
}

std::vector<TRestoreResult> WriteMetadata(const std::string& source, std::span<const std::string> targets,
                                          const TRestoreOptions& options) {
    std::unique_ptr<TWorkerExifData> loaded = LoadSource(source);
    // A save may change the container (a JPEG's frame size, tags a Photoshop file carries
    // elsewhere); the next target must get the source's data, so a changed container is loaded
    // again.
    auto write = [&source](TWorkerExifData& data, TRestoreResult& result) {
        if (data.Modified()) {
            if (!data.LoadFromGraphic(source) || data.Empty())
                throw ERestoreSourceError("no Exif data in " + source);
        }
        data.SaveToGraphic(result.FileName);
    };
    return RunOnWorkers(std::move(loaded), source, targets, options, write);
}

}  // namespace lumivo
