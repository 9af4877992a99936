#include "exif/restore/shoot_pairing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "exif/base/update_in_place.h"
#include "exif/formats/picture_format.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/file_stream.h"
#include "exif/restore/picture_pairing.h"
#include "exif/tiff/tiff_rewriter.h"

namespace lumivo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view BackupSuffix = "_original";
constexpr std::string_view NameBoundaries = "-_ ";

struct TFoundFile {
    std::string Path;
    std::string FileName;
    // The folder relative to the walk's root, case-folded; empty for the root itself.
    std::string Folder;
    dev_t Device = 0;
    ino_t Inode = 0;
    // A symbolic link to a regular file: it takes no part, and in EDITS it is listed as skipped.
    bool Link = false;

    bool SameFileAs(const TFoundFile& other) const { return Device == other.Device && Inode == other.Inode; }
};

std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// A leading dot starts no extension, so ".jpg" keeps its whole name rather than none.
size_t ExtensionStart(std::string_view fileName) {
    size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? fileName.size() : dot;
}

std::string_view Stem(std::string_view fileName) {
    return fileName.substr(0, ExtensionStart(fileName));
}

void CheckFolder(const std::string& folder, const char* role) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        int error = errno;
        if (error == ENOENT)
            throw EFOpenError(std::string("the ") + role + " folder \"" + folder + "\" does not exist");
        throw EFOpenError(std::string("the ") + role + " folder \"" + folder +
                          "\" cannot be opened: " + std::strerror(error));
    }
    if (!S_ISDIR(info.st_mode))
        throw EFOpenError(std::string("the ") + role + " \"" + folder + "\" is not a folder");
}

// The regular files of one folder with their identities, and the symbolic links to regular files,
// which take no part: in a folder others may write, a link may lead to anyone's file. The
// temporary files of a save in progress are none of the shoot's.
std::vector<TFoundFile> FilesIn(const fs::path& folder, const std::string& relative,
                                std::vector<std::pair<fs::path, std::string>>* subFolders) {
    std::vector<TFoundFile> files;
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        std::string name = path.filename().string();
        std::error_code ignored;
        if (subFolders != nullptr && it->symlink_status(ignored).type() == fs::file_type::directory) {
            subFolders->emplace_back(path, relative.empty() ? Folded(name) : relative + "/" + Folded(name));
            continue;
        }
        if (name.starts_with(TempFilePrefix)) continue;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) continue;
        const bool link = S_ISLNK(info.st_mode);
        // Only to tell a link to a file from one to a folder or nowhere; it is never opened.
        struct stat target {};
        if (link && (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode))) continue;
        if (!link && !S_ISREG(info.st_mode)) continue;
        files.push_back({path.string(), std::move(name), relative, info.st_dev, info.st_ino, link});
    }
    return files;
}

// Every folder's files as one list; sub-folders that cannot be read are left out, but a root that
// cannot be read would pass for an empty shoot, so it raises.
template <class TFolderFilter>
std::vector<TFoundFile> Walk(const std::string& root, const char* role, bool recursive,
                             TFolderFilter keepFromFolder) {
    CheckFolder(root, role);
    {
        std::error_code error;
        fs::directory_iterator probe(root, error);
        if (error)
            throw EFOpenError(std::string("the ") + role + " folder \"" + root +
                              "\" cannot be read: " + error.message());
    }
    std::vector<TFoundFile> all;
    std::vector<std::pair<fs::path, std::string>> pending{{fs::path(root), std::string()}};
    while (!pending.empty()) {
        auto [folder, relative] = std::move(pending.back());
        pending.pop_back();
        std::vector<TFoundFile> files = FilesIn(folder, relative, recursive ? &pending : nullptr);
        keepFromFolder(files);
        std::move(files.begin(), files.end(), std::back_inserter(all));
    }
    return all;
}

// A backup that an earlier run left beside its file is no edit of its own, in whatever letter case
// a copy or another system left its name.
void DropBackups(std::vector<TFoundFile>& files) {
    // Copies: erase_if moves the files, and views into their names would move with them.
    std::unordered_set<std::string> names;
    for (const TFoundFile& file : files) names.insert(Folded(file.FileName));
    std::erase_if(files, [&](const TFoundFile& file) {
        const std::string name = Folded(file.FileName);
        size_t extension = ExtensionStart(name);
        std::string_view base = std::string_view(name).substr(0, extension);
        if (!base.ends_with(BackupSuffix) || base.size() == BackupSuffix.size()) return false;
        std::string kept(base.substr(0, base.size() - BackupSuffix.size()));
        kept += std::string_view(name).substr(extension);
        return names.contains(kept);
    });
}

// An edit is a picture of a format a restore writes into; a camera raw is never an edit.
bool IsEditFile(const std::string& fileName) {
    try {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        switch (DetectPictureFormat(stream)) {
            case pfJPEG:
            case pfPNG:
            case pfWebP:
            case pfHEIF:
                return true;
            case pfTIFF:
                return !IsCameraRawTiff(stream);
            default:
                return false;
        }
    } catch (const Exception&) {
        return false;
    }
}

struct TOriginal {
    TFoundFile File;
    TOriginalKind Kind;
};

struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Originals by their folded names.
using TOriginalsByName = std::unordered_map<std::string, std::vector<size_t>, TNameHash, std::equal_to<>>;

struct TMatch {
    std::optional<size_t> Original;
    std::string Reason;
};

// Of the originals with the winning name, the shot is chosen by folder and then the best kind:
// originals of one name in different folders are different shots (camera numbers start again),
// while a raw and the camera's JPEG of one shot stand together. So the edit's own relative folder
// decides, or else the one folder all candidates share; candidates in several other folders, or
// several of the best kind in one, leave the edit unpaired.
TMatch Choose(const std::vector<TOriginal>& originals, std::vector<size_t> candidates,
              const TFoundFile& edit) {
    auto inFolder = [&](const std::string& folder) {
        std::vector<size_t> found;
        for (size_t i : candidates)
            if (originals[i].File.Folder == folder) found.push_back(i);
        return found;
    };
    std::vector<size_t> shot = inFolder(edit.Folder);
    if (shot.empty()) {
        shot = inFolder(originals[candidates.front()].File.Folder);
        if (shot.size() != candidates.size()) shot.clear();
    }
    if (!shot.empty()) {
        auto rank = [&](size_t i) { return static_cast<int>(originals[i].Kind); };
        int best = rank(*std::min_element(shot.begin(), shot.end(),
                                          [&](size_t a, size_t b) { return rank(a) < rank(b); }));
        std::erase_if(shot, [&](size_t i) { return rank(i) != best; });
        if (shot.size() == 1) return {shot.front(), {}};
    }
    const std::vector<size_t>& undecided = shot.empty() ? candidates : shot;
    size_t first = *std::min_element(undecided.begin(), undecided.end(), [&](size_t a, size_t b) {
        return originals[a].File.Path < originals[b].File.Path;
    });
    return {std::nullopt, "several originals named " + std::string(Stem(originals[first].File.FileName))};
}

// In folders that overlap, the camera's JPEG beside its raw (one name, several originals in one
// folder, this file among them) is an original and no edit of the raw.
bool IsCameraSibling(const std::vector<TOriginal>& originals, const TOriginalsByName& byName,
                     const TFoundFile& edit) {
    auto found = byName.find(Folded(Stem(edit.FileName)));
    if (found == byName.end() || found->second.size() < 2) return false;
    auto folderOf = [](const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); };
    auto self = std::find_if(found->second.begin(), found->second.end(),
                             [&](size_t i) { return originals[i].File.SameFileAs(edit); });
    if (self == found->second.end()) return false;
    const std::string folder = folderOf(originals[*self].File.Path);
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](size_t i) { return i != *self && folderOf(originals[i].File.Path) == folder; });
}

// Only the prefixes that end at a name boundary can match, longest first; a prefix whose only
// original is the edit itself leaves the shorter ones to try.
TMatch Match(const std::vector<TOriginal>& originals, const TOriginalsByName& byName,
             const TFoundFile& edit) {
    const std::string name = Folded(Stem(edit.FileName));
    for (size_t end = name.size();;) {
        if (auto found = byName.find(std::string_view(name).substr(0, end)); found != byName.end()) {
            std::vector<size_t> candidates;
            for (size_t i : found->second)
                if (!originals[i].File.SameFileAs(edit)) candidates.push_back(i);
            if (!candidates.empty()) return Choose(originals, std::move(candidates), edit);
        }
        if (end == 0) break;
        end = name.find_last_of(NameBoundaries, end - 1);
        if (end == std::string::npos) break;
    }
    return {std::nullopt, "no original named like it"};
}

std::string FolderOf(const std::string& path) {
    return path.substr(0, path.find_last_of('/') + 1);
}

// The sidecar each raw has, by index: an XMP file in the raw's folder named like the raw without
// its extension, or like the whole raw (as some converters name them), which wins then.
std::map<size_t, size_t> FindSidecars(const std::vector<TOriginal>& originals) {
    std::map<std::pair<std::string, std::string>, size_t> sidecars;
    for (size_t i = 0; i < originals.size(); ++i) {
        const TFoundFile& file = originals[i].File;
        const std::string_view name = file.FileName;
        if (originals[i].Kind != TOriginalKind::Sidecar || Folded(name.substr(ExtensionStart(name))) != ".xmp")
            continue;
        sidecars.emplace(std::pair{FolderOf(file.Path), Folded(Stem(name))}, i);
    }
    std::map<size_t, size_t> found;
    if (sidecars.empty()) return found;
    for (size_t i = 0; i < originals.size(); ++i) {
        if (originals[i].Kind != TOriginalKind::Raw) continue;
        const TFoundFile& raw = originals[i].File;
        const std::string folder = FolderOf(raw.Path);
        for (const std::string& name : {Folded(raw.FileName), Folded(Stem(raw.FileName))}) {
            if (auto sidecar = sidecars.find({folder, name}); sidecar != sidecars.end()) {
                found.emplace(i, sidecar->second);
                break;
            }
        }
    }
    return found;
}

}  // namespace

std::optional<TOriginalKind> OriginalKindOf(const std::string& fileName) {
    // Opening a pipe or a device could wait forever or read without end.
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    try {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        switch (DetectPictureFormat(stream)) {
            case pfTIFF:
                return IsCameraRawTiff(stream) ? TOriginalKind::Raw : TOriginalKind::Other;
            case pfCR3:
            case pfRAF:
            case pfRW2:
            case pfORF:
                return TOriginalKind::Raw;
            case pfHEIF:
                return TOriginalKind::Heif;
            case pfJPEG:
                return TOriginalKind::Jpeg;
            case pfPSD:
            case pfPNG:
            case pfWebP:
                return TOriginalKind::Other;
            case pfXMP:
                return TOriginalKind::Sidecar;
            case pfUnknown:
                break;
        }
    } catch (const Exception&) {
    }
    return std::nullopt;
}

TShootPlan PairShoot(const std::string& originals, const std::string& edits, bool recursive,
                     const TShootMatching& matching) {
    std::vector<TFoundFile> candidates = Walk(originals, "originals", recursive, [](auto&) {});
    std::vector<TFoundFile> editFiles = Walk(edits, "edits", recursive, DropBackups);

    std::vector<TOriginal> readable;
    std::set<std::pair<dev_t, ino_t>> originalFiles;
    for (TFoundFile& file : candidates) {
        if (file.Link) continue;
        std::optional<TOriginalKind> kind = OriginalKindOf(file.Path);
        if (!kind) continue;
        originalFiles.insert({file.Device, file.Inode});
        readable.push_back({std::move(file), *kind});
    }
    // A sidecar that belongs to a raw is part of it, no original of its own.
    const std::map<size_t, size_t> sidecarOf = FindSidecars(readable);
    std::set<size_t> taken;
    for (const auto& [raw, sidecar] : sidecarOf) taken.insert(sidecar);
    std::vector<TOriginal> found;
    std::map<std::string, std::string> sidecarPaths;
    TOriginalsByName byName;
    for (size_t i = 0; i < readable.size(); ++i) {
        if (taken.contains(i)) continue;
        if (auto sidecar = sidecarOf.find(i); sidecar != sidecarOf.end())
            sidecarPaths.emplace(readable[i].File.Path, readable[sidecar->second].File.Path);
        byName[Folded(Stem(readable[i].File.FileName))].push_back(found.size());
        found.push_back(std::move(readable[i]));
    }

    TShootPlan plan;
    std::map<std::string, std::vector<std::string>> editsOf;
    std::map<std::string, std::map<std::string, TPictureMatch>> pictureMatchesOf;
    // Left to be paired by their pictures, with the reason the name gave.
    std::vector<TUnpairedEdit> left;
    for (const TFoundFile& edit : editFiles) {
        if (edit.Link) {
            plan.Unpaired.push_back({edit.Path, "is a symbolic link", true});
            continue;
        }
        if (!IsEditFile(edit.Path)) continue;
        if (IsCameraSibling(found, byName, edit)) continue;
        // An original that the overlapping folders show as an edit too is no edit missing one,
        // and its picture would find itself.
        const bool original = originalFiles.count({edit.Device, edit.Inode}) != 0;
        TMatch match = matching.ByName ? Match(found, byName, edit) : TMatch{};
        if (match.Original)
            editsOf[found[*match.Original].File.Path].push_back(edit.Path);
        else if (!original)
            left.push_back({edit.Path, std::move(match.Reason)});
    }
    if (matching.ByPicture && !left.empty()) {
        std::vector<std::string> pictures, edited;
        for (const TOriginal& original : found)
            if (original.Kind != TOriginalKind::Sidecar) pictures.push_back(original.File.Path);
        for (const TUnpairedEdit& edit : left) edited.push_back(edit.Edit);
        std::vector<TPicturePairing> pairings = PairByPicture(pictures, edited, matching.Jobs);
        std::vector<TUnpairedEdit> unpaired;
        for (size_t e = 0; e < left.size(); ++e) {
            if (pairings[e].Original) {
                const std::string& original = pictures[*pairings[e].Original];
                editsOf[original].push_back(left[e].Edit);
                pictureMatchesOf[original].emplace(left[e].Edit, pairings[e].Match);
            } else {
                unpaired.push_back({left[e].Edit, std::move(pairings[e].Reason)});
            }
        }
        left = std::move(unpaired);
    }
    std::move(left.begin(), left.end(), std::back_inserter(plan.Unpaired));
    // A file that is the original of other edits is not restored itself: it would be read and
    // written at once, and which of the two it is cannot be told.
    std::set<std::string> sources;
    for (const auto& [original, pairedEdits] : editsOf) sources.insert(original);
    for (auto& [original, pairedEdits] : editsOf) {
        std::erase_if(pairedEdits, [&](const std::string& edit) {
            if (!sources.contains(edit)) return false;
            plan.Unpaired.push_back({edit, "is itself the original of other edits"});
            return true;
        });
    }
    std::erase_if(editsOf, [](const auto& entry) { return entry.second.empty(); });
    for (auto& [original, pairedEdits] : editsOf) {
        std::sort(pairedEdits.begin(), pairedEdits.end());
        auto sidecar = sidecarPaths.find(original);
        TShootPair pair{original, std::move(pairedEdits),
                        sidecar != sidecarPaths.end() ? sidecar->second : std::string()};
        if (auto matches = pictureMatchesOf.find(original); matches != pictureMatchesOf.end())
            for (const std::string& edit : pair.Edits)
                if (auto match = matches->second.find(edit); match != matches->second.end())
                    pair.ByPicture.emplace(edit, match->second);
        plan.Pairs.push_back(std::move(pair));
    }
    std::sort(plan.Unpaired.begin(), plan.Unpaired.end(),
              [](const TUnpairedEdit& a, const TUnpairedEdit& b) { return a.Edit < b.Edit; });
    return plan;
}

std::string SidecarNameFor(const std::string& picture) {
    const size_t nameStart = picture.find_last_of('/') + 1;
    return picture.substr(0, nameStart + ExtensionStart(std::string_view(picture).substr(nameStart))) + ".xmp";
}

std::vector<TSharedSidecar> WriteSidecarsInstead(TShootPlan& plan) {
    // Every edit in path order, so the first of a stem does not depend on its original.
    std::vector<std::pair<std::string, size_t>> edits;
    for (size_t p = 0; p < plan.Pairs.size(); ++p)
        for (const std::string& edit : plan.Pairs[p].Edits) edits.emplace_back(edit, p);
    std::sort(edits.begin(), edits.end());
    std::map<std::string, std::string> takenBy;
    std::vector<std::vector<std::string>> sidecars(plan.Pairs.size());
    std::vector<TSharedSidecar> shared;
    for (const auto& [edit, pair] : edits) {
        std::string sidecar = SidecarNameFor(edit);
        auto [taken, added] = takenBy.try_emplace(sidecar, edit);
        if (added) {
            // How sure a pairing by picture was stays told, under the sidecar's name.
            std::map<std::string, TPictureMatch>& matches = plan.Pairs[pair].ByPicture;
            if (auto match = matches.extract(edit)) {
                match.key() = sidecar;
                matches.insert(std::move(match));
            }
            sidecars[pair].push_back(std::move(sidecar));
        } else {
            std::string reason = sidecar + " is the sidecar of " + taken->second + " already";
            shared.push_back({edit, plan.Pairs[pair].Original, std::move(sidecar), std::move(reason)});
        }
    }
    for (size_t p = 0; p < plan.Pairs.size(); ++p) plan.Pairs[p].Edits = std::move(sidecars[p]);
    std::erase_if(plan.Pairs, [](const TShootPair& pair) { return pair.Edits.empty(); });
    return shared;
}

}  // namespace lumivo
