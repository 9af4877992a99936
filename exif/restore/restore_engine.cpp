#include "exif/restore/restore_engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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
#include "exif/platform/checked_math.h"
#include "exif/platform/file_stream.h"
#include "exif/restore/destination_picture.h"
#include "exif/restore/metadata_changes.h"
#include "exif/restore/restore_source.h"
#include "exif/restore/sidecar_destination.h"
#include "exif/restore/swap_check.h"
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

using TSource = TRestoreSource;

// What a destination's save carries besides the container, made afresh for each destination.
struct TCarried {
    // The IPTC datasets (IIM) that take the place of the destination's own: nullopt leaves them,
    // empty removes them.
    std::optional<std::vector<uint8_t>> IPTC;
    // How the destination's pixels were found turned from the source's, when known.
    std::optional<TTiffOrientation> Turn;
    // What the destination gets from nowhere or from itself (see metadata_groups.h).
    TMetadataSelection Selection = {};
};

// The source's IPTC data when asked for and there is any.
std::optional<std::vector<uint8_t>> CarriedIPTC(const TSource& source, const TRestoreOptions& options) {
    if (!options.CarryIPTC || source.IPTC().empty()) return std::nullopt;
    return std::vector<uint8_t>(source.IPTC().begin(), source.IPTC().end());
}

// What is done to one destination with a container freshly loaded from its source.
using TDestinationStep = std::function<void(const TSource& source, TWorkerExifData& data, TCarried& carried,
                                            TRestoreResult& result)>;

// Destinations worked on one after the other, from one source: a shoot's original with its edits,
// or the names of one file (the same path twice, a link, the source itself), since two saves of
// one file would lock each other out.
struct TWorkGroup {
    // The group's own source, read by the worker that takes the group; empty for the run's one.
    std::string SourceName;
    std::vector<size_t> Files;
    // An XMP sidecar whose packet the source's metadata takes; empty for none.
    std::string Sidecar = {};
};

// Groups one worker takes together because they share a file (names of one file paired with
// different originals). Whatever the unit's files keep of their state before the run (times,
// backups) is taken before its first save, so no name's backup holds what another name restored.
using TWorkUnit = std::vector<TWorkGroup>;

// A name under which nothing stands yet: a sidecar a save is to make.
bool IsMissingSidecar(const std::string& name) {
    struct stat info {};
    return IsSidecarName(name) && ::lstat(name.c_str(), &info) != 0 && errno == ENOENT;
}

// The absolute path a missing file would get: its folder's, through links, with its own name;
// empty when the folder cannot be looked at either.
std::string PathToBe(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr), &std::free);
    if (!resolved) return {};
    return std::string(resolved.get()) + "/" + name.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The file each name leads to. Names of one file yet to be made (a new sidecar) share the
// identity of the first of them, so their saves go one after the other too; any other name that
// cannot be looked at is a file of its own.
std::vector<std::pair<dev_t, ino_t>> FileIdentities(std::span<const std::string> names) {
    std::vector<std::pair<dev_t, ino_t>> identities(names.size());
    std::map<std::string, size_t> firstToBe;
    for (size_t i = 0; i < names.size(); ++i) {
        struct stat info {};
        // No file has inode 0, so an index makes an identity no existing file shares.
        if (::stat(names[i].c_str(), &info) == 0) {
            identities[i] = {info.st_dev, info.st_ino};
            continue;
        }
        size_t first = i;
        if (std::string toBe = IsMissingSidecar(names[i]) ? PathToBe(names[i]) : std::string(); !toBe.empty())
            first = firstToBe.try_emplace(toBe, i).first->second;
        identities[i] = {static_cast<dev_t>(-1), static_cast<ino_t>(first)};
    }
    return identities;
}

// Groups that share a file go into one unit, in the order of their first group. Names that cannot
// be looked at are taken as files of their own; their work fails on its own terms.
std::vector<TWorkUnit> JoinSharingFiles(std::vector<TWorkGroup> groups,
                                        std::span<const std::pair<dev_t, ino_t>> identities) {
    std::vector<size_t> parent(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) parent[g] = g;
    auto root = [&](size_t g) {
        while (parent[g] != g) g = parent[g] = parent[parent[g]];
        return g;
    };
    std::map<std::pair<dev_t, ino_t>, size_t> groupOfFile;
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t index : groups[g].Files) {
            auto [found, added] = groupOfFile.try_emplace(identities[index], g);
            if (added) continue;
            size_t a = root(found->second), b = root(g);
            // The earlier group leads, so units keep the order given.
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
    }
    std::vector<TWorkUnit> units;
    std::map<size_t, size_t> unitOfRoot;
    for (size_t g = 0; g < groups.size(); ++g) {
        auto [found, added] = unitOfRoot.try_emplace(root(g), units.size());
        if (added) units.emplace_back();
        units[found->second].push_back(std::move(groups[g]));
    }
    return units;
}

// What saves killed before in the destinations' folders left behind goes first, once a folder.
void RemoveLeftovers(std::span<const std::string> files, const TRestoreOptions& options) {
    std::set<std::string> folders;
    for (const std::string& name : files) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr), &std::free);
        // A sidecar yet to be made is saved in its folder all the same.
        std::string path = resolved ? std::string(resolved.get()) : IsMissingSidecar(name) ? PathToBe(name) : "";
        if (path.empty()) continue;
        folders.insert(path.substr(0, path.find_last_of('/') + 1));
    }
    for (const std::string& folder : folders) {
        for (const std::string& warning : RemoveLeftoverTempFiles(folder))
            if (options.OnWarning) options.OnWarning(warning);
    }
}

// A run over paired folders works on the files the pairing found, never on what a link put in
// their place since.
bool IsSymbolicLink(const std::string& fileName) {
    struct stat info {};
    return ::lstat(fileName.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

constexpr const char* LinkNotFollowed = "is a symbolic link, which a paired restore does not follow";

class ELinkNotFollowed : public Exception {
public:
    ELinkNotFollowed() : Exception(LinkNotFollowed) {}
};

// Why a destination fails: what the result's Error and Failure take.
struct TWhy {
    std::string Message;
    TFailure Failure;

    static TWhy Of(const std::exception& e) { return {e.what(), FailureOf(e)}; }
    bool Empty() const { return Message.empty(); }
};

// What a file keeps of the time before the run, or why it is left alone.
struct TKept {
    std::optional<TFileTimes> Times;
    TWhy Error;
};

// What the files of a unit (given by index) keep of the time before the run, taken before the
// unit's first save: times, and backups. A file whose backup under any of its names fails is left
// alone under every name.
std::map<size_t, TKept> KeepBeforeSaving(const std::vector<size_t>& all, std::span<const std::string> files,
                                         const TRestoreOptions& options) {
    std::map<size_t, TKept> kept;
    for (size_t index : all) {
        TKept& file = kept[index];
        try {
            if (options.RefuseLinks && IsSymbolicLink(files[index])) throw ELinkNotFollowed();
            // A sidecar yet to be made has no times to keep.
            if (options.PreserveTime && !options.DryRun && !IsMissingSidecar(files[index]))
                file.Times = ReadFileTimes(files[index]);
        } catch (const std::exception& e) {
            file.Error = TWhy::Of(e);
        }
    }
    if (!options.Backup || options.DryRun) return kept;
    std::map<std::pair<dev_t, ino_t>, TWhy> unkept;
    std::vector<std::string> names;
    for (size_t index : all) names.push_back(files[index]);
    const std::vector<std::pair<dev_t, ino_t>> identities = FileIdentities(names);
    for (size_t i = 0; i < all.size(); ++i) {
        TKept& file = kept[all[i]];
        // Nothing to back up of a sidecar yet to be made.
        if (!file.Error.Empty() || IsMissingSidecar(files[all[i]])) continue;
        try {
            WriteBackupCopy(files[all[i]]);
        } catch (const std::exception& e) {
            file.Error = TWhy::Of(e);
            unkept.try_emplace(identities[i], file.Error);
        }
    }
    for (size_t i = 0; i < all.size(); ++i) {
        auto failed = unkept.find(identities[i]);
        TKept& file = kept[all[i]];
        // The other name's failure is what the user can mend.
        if (failed != unkept.end() && file.Error.Empty())
            file.Error = {"left as it is, since another of its names could not be backed up: " +
                              failed->second.Message,
                          failed->second.Failure};
    }
    return kept;
}

// The destinations of a unit that look like the originals of their sources (see swap_check.h)
// and were not allowed all the same, with the refusal; looked at before any of the unit's files is
// touched. A source that cannot be loaded is left to fail its destinations in the step.
std::map<size_t, TSuspectedSwap> RefuseSuspectedSwaps(const TWorkUnit& unit, std::span<const TSource* const> sources,
                                                   std::span<const std::string> files,
                                                   std::span<const std::string> sourceNames,
                                                   const TRestoreOptions& options, std::mutex& askLock) {
    std::map<size_t, TSuspectedSwap> refused;
    if (options.Force) return refused;
    // One file under several names is one answer: asked once, and refused under every name when
    // refused under one, so a "no" is never undone by a "yes" for another of its names.
    std::vector<size_t> indexes;
    std::vector<std::string> names;
    for (const TWorkGroup& group : unit) {
        for (size_t index : group.Files) {
            indexes.push_back(index);
            names.push_back(files[index]);
        }
    }
    const std::vector<std::pair<dev_t, ino_t>> identities = FileIdentities(names);
    std::map<size_t, std::pair<dev_t, ino_t>> identityOf;
    for (size_t i = 0; i < indexes.size(); ++i) identityOf.emplace(indexes[i], identities[i]);
    std::map<std::pair<dev_t, ino_t>, bool> answered;
    for (size_t g = 0; g < unit.size(); ++g) {
        if (sources[g] == nullptr) continue;
        std::optional<TExifData> source;
        for (size_t index : unit[g].Files) {
            // A link a paired run does not follow is not opened either; the step fails it.
            if (options.RefuseLinks && IsSymbolicLink(files[index])) continue;
            if (answered.contains(identityOf.at(index))) continue;
            TExifData destination;
            if (!LoadDestinationMetadata(files[index], destination)) continue;
            if (!source) {
                source.emplace();
                try {
                    if (!sources[g]->LoadInto(*source)) break;
                } catch (const Exception&) {
                    break;
                }
            }
            TCameraMetadataFound found = CameraMetadataOnlyIn(destination, *source);
            if (!found.Any()) continue;
            TSuspectedSwap suspected{sourceNames[index], files[index], found,
                                     SwapMessage(sourceNames[index], files[index], found)};
            bool allowed = false;
            if (options.OnSuspectedSwap) {
                std::lock_guard guard(askLock);
                allowed = options.OnSuspectedSwap(suspected);
            }
            answered.emplace(identityOf.at(index), allowed);
            if (!allowed) refused.emplace(index, std::move(suspected));
        }
    }
    std::map<std::pair<dev_t, ino_t>, const TSuspectedSwap*> refusedFiles;
    for (const auto& [index, suspected] : refused) refusedFiles.emplace(identityOf.at(index), &suspected);
    std::map<size_t, TSuspectedSwap> sharing;
    for (size_t index : indexes) {
        auto file = refusedFiles.find(identityOf.at(index));
        if (file == refusedFiles.end() || refused.contains(index)) continue;
        const TSuspectedSwap& first = *file->second;
        sharing.emplace(index, TSuspectedSwap{sourceNames[index], files[index], first.Found,
                                              SwapMessage(sourceNames[index], files[index], first.Found)});
    }
    refused.merge(sharing);
    return refused;
}

// One destination: the step, then its old times back.
void WorkOn(const TSource& source, const TRestoreOptions& options, const TDestinationStep& step,
            std::optional<TTiffOrientation> turn, const std::optional<TFileTimes>& times, TRestoreResult& result) {
    if (options.RefuseLinks && IsSymbolicLink(result.FileName)) throw ELinkNotFollowed();
    TWorkerExifData data;
    if (!source.LoadInto(data)) throw ERestoreSourceError("cannot load the source");
    // The IPTC data of the source's Exif block would replace a Photoshop destination's own.
    if (!options.CarryIPTC) data.EmbeddedIPTC().Clear();
    TCarried carried{CarriedIPTC(source, options), turn, options.Selection};
    // Times first: a kept group's values are the destination's, which the correction is not for.
    CorrectTimes(data, carried.IPTC, options.Times);
    SelectMetadata(data, carried.IPTC, result.FileName, options.Selection);
    step(source, data, carried, result);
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
// turns is empty or holds one entry a file.
std::vector<TRestoreResult> RunOnWorkers(const TSource* shared, std::span<const std::string> files,
                                         std::span<const std::string> sourceNames,
                                         std::span<const std::optional<TTiffOrientation>> turns,
                                         std::vector<TWorkUnit> units, const TRestoreOptions& options,
                                         const TDestinationStep& step) {
    std::vector<TRestoreResult> results(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        results[i].FileName = files[i];
        results[i].Source = sourceNames[i];
    }
    if (files.empty()) return results;
    if (!options.DryRun) RemoveLeftovers(files, options);

    const size_t workers = std::clamp<size_t>(options.Jobs, 1, units.size());
    std::atomic<size_t> nextUnit{0};
    std::atomic<bool> stop{false};
    std::mutex progressLock, askLock;
    size_t done = 0;
    std::exception_ptr failure;

    auto finish = [&](TRestoreResult& result) {
        std::lock_guard guard(progressLock);
        ++done;
        if (options.OnProgress) options.OnProgress(done, files.size(), result);
    };
    auto fail = [](TRestoreResult& result, const TWhy& why) {
        TRestoreResult failed;
        failed.FileName = std::move(result.FileName);
        failed.Source = std::move(result.Source);
        failed.Error = why.Message;
        failed.Failure = why.Failure;
        result = std::move(failed);
    };

    auto work = [&] {
        try {
            for (size_t u; !stop && (u = nextUnit.fetch_add(1)) < units.size();) {
                const TWorkUnit& unit = units[u];
                // The unit's sources first: a destination whose source cannot be used gets no backup.
                std::vector<std::unique_ptr<TSource>> own(unit.size());
                std::vector<TWhy> sourceErrors(unit.size());
                std::vector<size_t> usable;
                for (size_t g = 0; g < unit.size(); ++g) {
                    const TWorkGroup& group = unit[g];
                    if (!group.SourceName.empty()) {
                        try {
                            if (options.RefuseLinks && IsSymbolicLink(group.SourceName))
                                throw ERestoreSourceError("the original " + group.SourceName + " " +
                                                          LinkNotFollowed);
                            if (options.RefuseLinks && !group.Sidecar.empty() && IsSymbolicLink(group.Sidecar))
                                throw ERestoreSourceError("the sidecar " + group.Sidecar + " " + LinkNotFollowed);
                            own[g] = std::make_unique<TSource>(group.SourceName, options.CarryIPTC,
                                                              MaxSourceHeldBytes, group.Sidecar);
                        } catch (const std::exception& e) {
                            sourceErrors[g] = TWhy::Of(e);
                        }
                        if (options.OnSourceRead) {
                            std::lock_guard guard(progressLock);
                            options.OnSourceRead(group.SourceName);
                        }
                    }
                    if (own[g] || shared != nullptr)
                        usable.insert(usable.end(), group.Files.begin(), group.Files.end());
                }
                std::vector<const TSource*> sources(unit.size());
                for (size_t g = 0; g < unit.size(); ++g) sources[g] = own[g] ? own[g].get() : shared;
                // A refused destination gets no backup either.
                const std::map<size_t, TSuspectedSwap> refused =
                    RefuseSuspectedSwaps(unit, sources, files, sourceNames, options, askLock);
                std::erase_if(usable, [&](size_t index) { return refused.contains(index); });
                const std::map<size_t, TKept> kept = KeepBeforeSaving(usable, files, options);
                for (size_t g = 0; g < unit.size(); ++g) {
                    const TSource* source = sources[g];
                    for (size_t index : unit[g].Files) {
                        TRestoreResult& result = results[index];
                        if (source == nullptr) {
                            fail(result, sourceErrors[g]);
                        } else if (auto suspected = refused.find(index); suspected != refused.end()) {
                            fail(result, {suspected->second.Message, {}});
                            result.SuspectedSwap = suspected->second.Found;
                        } else if (const TKept& file = kept.at(index); !file.Error.Empty()) {
                            fail(result, file.Error);
                        } else {
                            try {
                                WorkOn(*source, options, step, turns.empty() ? std::nullopt : turns[index],
                                       file.Times, result);
                                result.Ok = true;
                            } catch (const std::exception& e) {
                                fail(result, TWhy::Of(e));
                            }
                        }
                        finish(result);
                    }
                    // Freed as soon as its group is done.
                    own[g].reset();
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
    std::vector<TWorkGroup> each;
    for (size_t i = 0; i < files.size(); ++i) each.push_back({{}, {i}});
    return RunOnWorkers(&source, files, sourceNames, {}, JoinSharingFiles(std::move(each), FileIdentities(files)),
                        options, step);
}

// The save a step ends with, or in a dry run the same save made in memory and compared.
void SaveInto(TWorkerExifData& data, const TCarried& carried, bool dryRun, TRestoreResult& result) {
    if (IsSidecarName(result.FileName)) {
        SaveSidecarDestination(data, dryRun, result, carried.Selection.Excluded);
        return;
    }
    std::optional<TBytesPersist> iptc;
    if (carried.IPTC) iptc.emplace(*carried.IPTC);
    if (dryRun)
        result.Changes = PreviewSave(data, result.FileName, iptc ? &*iptc : nullptr);
    else
        data.SaveToGraphic(result.FileName, iptc ? &*iptc : nullptr);
}

void Restore(const TSource& source, TOrientationPolicy policy, bool dryRun, TWorkerExifData& data,
             const TCarried& carried, TRestoreResult& result) {
    if (IsSidecarName(result.FileName)) {
        // A sidecar describes the picture beside it, whose pixels it does not hold: no pixel size,
        // no thumbnail, and the source's Orientation. The source's size is not the edit's, so the
        // Exif tags give none to the mirror (what the source's own packet says travels as it is).
        const TTiffTagID sizeTags[] = {ttExifImageWidth, ttExifImageHeight};
        data.GetSection(esDetails).Remove(sizeTags);
        SaveInto(data, carried, dryRun, result);
        return;
    }
    uint32_t width, height;
    {
        // Closed before the save, which locks every other opener out.
        TFileStream picture(result.FileName, fmOpenRead | fmShareDenyWrite);
        TDestinationPicture destination;
        try {
            destination = InspectDestination(picture);
        } catch (const ECameraRawTarget&) {
            throw ECameraRawTarget(result.FileName);
        }
        width = destination.Width;
        height = destination.Height;
        data.SetPixelSize(width, height);
        // Only JPEG readers show an Exif thumbnail; the other formats' saves leave it out. A thumbnail
        // left out or kept is as the selection left it.
        const bool chosen = ((carried.Selection.Excluded | carried.Selection.Kept) & mgThumbnail) != 0;
        if (destination.Format != pfJPEG)
            data.SetThumbnail(nullptr);
        else if (!chosen)
            data.CreateThumbnail(picture, RestoreThumbnailWidth, RestoreThumbnailHeight);
    }
    // The source's tag travels as it is unless the policy turns the picture upright.
    // A turn the pairing saw in the pictures is surer than the guess from the sides' ratio.
    const TTiffOrientation orientation =
        policy == TOrientationPolicy::Auto && carried.Turn
            ? OrientationAfterTurn(source.Orientation(), *carried.Turn)
            : OrientationToWrite(policy, source.Orientation(), source.PixelSize(), width, height);
    if (policy == TOrientationPolicy::Reset || orientation != source.Orientation())
        data.SetMainOrientation(orientation);
    SaveInto(data, carried, dryRun, result);
    result.Width = width;
    result.Height = height;
    if (data.HasThumbnail()) {
        result.ThumbnailWidth = data.Thumbnail().Width();
        result.ThumbnailHeight = data.Thumbnail().Height();
    }
    uint16_t written;
    if (data.GetSection(esGeneral).TryGetWordValue(ttOrientation, 0, written)) result.Orientation = written;
}

}  // namespace

std::vector<TRestoreResult> RestoreMetadata(const std::string& source,
                                            std::span<const std::string> destinations,
                                            const TRestoreOptions& options) {
    const TOrientationPolicy policy = options.Orientation;
    const bool dryRun = options.DryRun;
    return RunFromOneSource(source, destinations, options,
                            [policy, dryRun](const TSource& from, TWorkerExifData& data, TCarried& carried,
                                             TRestoreResult& result) {
                                Restore(from, policy, dryRun, data, carried, result);
                            });
}

std::vector<TRestoreResult> RestoreShoot(std::span<const TRestoreGroup> groups,
                                         const TRestoreOptions& options) {
    std::vector<std::string> files, sourceNames;
    std::vector<std::optional<TTiffOrientation>> turns;
    std::vector<TWorkGroup> work;
    for (const TRestoreGroup& group : groups) {
        TWorkGroup unit{group.Source, {}, group.Sidecar};
        for (size_t d = 0; d < group.Destinations.size(); ++d) {
            unit.Files.push_back(files.size());
            files.push_back(group.Destinations[d]);
            sourceNames.push_back(group.Source);
            turns.push_back(d < group.Turns.size() ? group.Turns[d] : std::nullopt);
        }
        if (!unit.Files.empty()) work.push_back(std::move(unit));
    }
    const TOrientationPolicy policy = options.Orientation;
    const bool dryRun = options.DryRun;
    return RunOnWorkers(nullptr, files, sourceNames, turns, JoinSharingFiles(std::move(work), FileIdentities(files)),
                        options,
                        [policy, dryRun](const TSource& from, TWorkerExifData& data, TCarried& carried,
                                         TRestoreResult& result) {
                            Restore(from, policy, dryRun, data, carried, result);
                        });
}

std::vector<TRestoreResult> WriteMetadata(const std::string& source, std::span<const std::string> targets,
                                          const TRestoreOptions& options) {
    const bool dryRun = options.DryRun;
    return RunFromOneSource(source, targets, options,
                            [dryRun](const TSource&, TWorkerExifData& data, TCarried& carried,
                                     TRestoreResult& result) { SaveInto(data, carried, dryRun, result); });
}

}  // namespace lumivo
