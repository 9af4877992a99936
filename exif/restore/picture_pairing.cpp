#include "exif/restore/picture_pairing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "exif/platform/exceptions.h"
#include "exif/restore/picture_fingerprint.h"

namespace lumivo {

namespace {

// Runs work(i) for every i below count on up to jobs threads; the first exception other than a
// file's own (which work handles) ends the run and is raised.
void OnWorkers(size_t count, unsigned jobs, const std::function<void(size_t)>& work) {
    if (count == 0) return;
    const size_t workers = std::clamp<size_t>(jobs, 1, count);
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto run = [&] {
        try {
            for (size_t i; !stop && (i = next.fetch_add(1)) < count;) work(i);
        } catch (...) {
            std::lock_guard guard(failureLock);
            if (!failure) failure = std::current_exception();
            stop = true;
        }
    };
    {
        std::vector<std::jthread> threads;
        try {
            threads.reserve(workers - 1);
            for (size_t worker = 1; worker < workers; ++worker) threads.emplace_back(run);
        } catch (const std::exception&) {
            // Fewer threads than asked for still do all the work.
        }
        run();
    }
    if (failure) std::rethrow_exception(failure);
}

struct TFingerprinted {
    std::optional<TPictureFingerprint> Fingerprint;
    std::string Error;
};

std::vector<TFingerprinted> FingerprintAll(std::span<const std::string> files, unsigned jobs) {
    std::vector<TFingerprinted> all(files.size());
    OnWorkers(files.size(), jobs, [&](size_t i) {
        try {
            all[i].Fingerprint = FingerprintOfFile(files[i]);
        } catch (const Exception& e) {
            all[i].Error = e.what();
        }
    });
    return all;
}

struct TVerified {
    size_t Original = 0;
    double Distance = std::numeric_limits<double>::infinity();
    TTiffOrientation Turn = toTopLeft;
};

constexpr TTiffOrientation Turns[] = {toTopLeft,   toTopRight,  toBottomRight, toBottomLeft,
                                      toLeftTop,   toRightTop,  toRightBottom, toLeftBottom};
// The turns compared picture to picture are those whose keys lie this close to the best turn's:
// a symmetrical picture may fit more than one.
constexpr int TurnBitsSlack = 6;

// The originals whose keys lie closest to the edit's under some turn, best first, each with its
// keys' distance under every turn.
struct TCandidateTurns {
    size_t Original = 0;
    int Bits = std::numeric_limits<int>::max();
    std::array<int, 8> TurnBits{};
};

std::vector<TCandidateTurns> Candidates(const std::vector<TFingerprinted>& originals, const TPictureFingerprint& edit) {
    std::vector<TCandidateTurns> all;
    for (size_t o = 0; o < originals.size(); ++o) {
        if (!originals[o].Fingerprint) continue;
        TCandidateTurns candidate{o};
        for (size_t t = 0; t < std::size(Turns); ++t) {
            candidate.TurnBits[t] = KeyDistance(*originals[o].Fingerprint, edit, Turns[t]);
            candidate.Bits = std::min(candidate.Bits, candidate.TurnBits[t]);
        }
        // No crop of it has the edit's sides under any turn.
        if (candidate.Bits <= 64) all.push_back(candidate);
    }
    const size_t kept = std::min(PictureCandidates, all.size());
    std::partial_sort(all.begin(), all.begin() + static_cast<ptrdiff_t>(kept), all.end(),
                      [](const TCandidateTurns& a, const TCandidateTurns& b) {
                          return a.Bits != b.Bits ? a.Bits < b.Bits : a.Original < b.Original;
                      });
    all.resize(kept);
    if (!all.empty()) {
        const int best = all.front().Bits;
        std::erase_if(all, [best](const TCandidateTurns& candidate) {
            return candidate.Bits > CandidateBitsSlack + best;
        });
    }
    return all;
}

TVerified Verify(const TPictureFingerprint& original, const TCandidateTurns& candidate, const TPictureFingerprint& edit) {
    TVerified verified{candidate.Original};
    for (size_t t = 0; t < std::size(Turns); ++t) {
        if (candidate.TurnBits[t] > 64 || candidate.TurnBits[t] > candidate.Bits + TurnBitsSlack) continue;
        const double distance = PictureDistance(original, edit, Turns[t]);
        if (distance < verified.Distance) {
            verified.Distance = distance;
            verified.Turn = Turns[t];
        }
    }
    return verified;
}

TPicturePairing Decide(std::span<const std::string> originalNames, std::vector<TVerified> verified) {
    // Equal pictures by path, so that the answer does not depend on the order a folder lists them.
    std::sort(verified.begin(), verified.end(), [&](const TVerified& a, const TVerified& b) {
        return a.Distance != b.Distance ? a.Distance < b.Distance
                                        : originalNames[a.Original] < originalNames[b.Original];
    });
    if (verified.empty() || !(verified[0].Distance <= PictureMatchThreshold))
        return {std::nullopt, {}, "no original looks like it"};
    if (verified.size() > 1 && verified[1].Distance - verified[0].Distance < PictureMatchMargin)
        return {std::nullopt,
                {},
                "two originals look alike: " + originalNames[verified[0].Original] + ", " +
                    originalNames[verified[1].Original]};
    return {verified[0].Original, {verified[0].Distance, verified[0].Turn}, {}};
}

}  // namespace

std::vector<TPicturePairing> PairByPicture(std::span<const std::string> originals, std::span<const std::string> edits,
                                           unsigned jobs) {
    const std::vector<TFingerprinted> originalPrints = FingerprintAll(originals, jobs);
    std::vector<TPicturePairing> pairings(edits.size());
    // Each edit is decoded, looked up and dropped on one worker: only the originals' fingerprints
    // are held for the whole run.
    OnWorkers(edits.size(), jobs, [&](size_t e) {
        TPictureFingerprint edit;
        try {
            edit = FingerprintOfFile(edits[e]);
        } catch (const Exception& error) {
            pairings[e] = {std::nullopt, {}, std::string("cannot be decoded: ") + error.what()};
            return;
        }
        std::vector<TVerified> verified;
        for (const TCandidateTurns& candidate : Candidates(originalPrints, edit))
            verified.push_back(Verify(*originalPrints[candidate.Original].Fingerprint, candidate, edit));
        pairings[e] = Decide(originals, std::move(verified));
    });
    return pairings;
}

}  // namespace lumivo
