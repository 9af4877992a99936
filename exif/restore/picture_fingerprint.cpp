#include "exif/restore/picture_fingerprint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <map>
#include <numbers>
#include <span>

#include "exif/restore/picture_turns.h"
#include "exif/restore/small_picture.h"

namespace lumivo {

namespace {

constexpr int HashGridSide = 32;
constexpr int HashFrequencies = 8;
constexpr int NoKey = 65;
// The search's rounds from the keys' best crops: the grid's side and the step by which each side of
// the crop moves, once either way.
struct TRound {
    int Side;
    double Step;
};
constexpr TRound Rounds[] = {{32, CropKeyStep / 2}, {32, CropKeyStep / 4}, {32, CropKeyStep / 8}, {FingerprintGreySide, CropKeyStep / 16}};
// The keys' best crops the search starts from: the nearest key can sit a step off.
constexpr size_t SearchSeeds = 2;
// How far the sides' ratio of a crop may lie from the edit's (as a logarithm) beyond what the crop
// explains: sizes rounded to whole pixels at small scales.
constexpr double AspectSlack = 0.05;

using TGrid = std::vector<float>;
// The correlation's sums are kept in this many lanes; every grid's side is a multiple of it.
constexpr size_t Lanes = 8;

size_t Index(int row, int column, int side) {
    return static_cast<size_t>(row) * static_cast<size_t>(side) + static_cast<size_t>(column);
}

// Averages the stretch [from, to) of n samples (stride apart, in sample units) onto m cells, each
// the mean of what it covers.
void AreaResample(const float* in, int n, ptrdiff_t inStride, double from, double to, float* out, int m,
                  ptrdiff_t outStride) {
    const double scale = (to - from) / m;
    for (int i = 0; i < m; ++i) {
        const double start = from + i * scale, end = start + scale;
        double sum = 0;
        for (int k = std::max(0, static_cast<int>(start)); k < n && k < end; ++k) {
            const double cover = std::min<double>(k + 1, end) - std::max<double>(k, start);
            sum += cover * in[k * inStride];
        }
        out[i * outStride] = static_cast<float>(sum / scale);
    }
}

// A width x height grey picture squeezed to side x side.
TGrid SquareGrey(const float* grey, int width, int height, int side) {
    TGrid across(static_cast<size_t>(height) * static_cast<size_t>(side));
    for (int row = 0; row < height; ++row)
        AreaResample(grey + static_cast<ptrdiff_t>(row) * width, width, 1, 0, width,
                     across.data() + static_cast<ptrdiff_t>(row) * side, side, 1);
    TGrid square(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int column = 0; column < side; ++column)
        AreaResample(across.data() + column, height, side, 0, height, square.data() + column, side, side);
    return square;
}

double Cosine(int frequency, int at) {
    return std::cos(std::numbers::pi * (2 * at + 1) * frequency / (2.0 * HashGridSide));
}

// The hash bits from the 8 x 8 lowest DCT coefficients, by row (vertical frequency) then column.
uint64_t HashBits(const std::array<double, HashFrequencies * HashFrequencies>& coefficients) {
    // The DC term says only how bright the picture is.
    std::array<double, HashFrequencies * HashFrequencies - 1> ac{};
    std::copy(coefficients.begin() + 1, coefficients.end(), ac.begin());
    std::nth_element(ac.begin(), ac.begin() + ac.size() / 2, ac.end());
    const double median = ac[ac.size() / 2];
    uint64_t hash = 0;
    for (size_t i = 1; i < coefficients.size(); ++i)
        if (coefficients[i] > median) hash |= uint64_t{1} << i;
    return hash;
}

// The DCT perceptual hash of a HashGridSide square grid.
uint64_t PerceptualHash(std::span<const float> grid) {
    static const std::vector<double> cosines = [] {
        std::vector<double> table(HashFrequencies * HashGridSide);
        for (int u = 0; u < HashFrequencies; ++u)
            for (int x = 0; x < HashGridSide; ++x) table[Index(u, x, HashGridSide)] = Cosine(u, x);
        return table;
    }();
    // Rows first, then columns: the low frequencies only.
    std::array<double, HashGridSide * HashFrequencies> rows{};
    for (int y = 0; y < HashGridSide; ++y)
        for (int u = 0; u < HashFrequencies; ++u) {
            double sum = 0;
            for (int x = 0; x < HashGridSide; ++x) sum += grid[Index(y, x, HashGridSide)] * cosines[Index(u, x, HashGridSide)];
            rows[Index(y, u, HashFrequencies)] = sum;
        }
    std::array<double, HashFrequencies * HashFrequencies> coefficients{};
    for (int v = 0; v < HashFrequencies; ++v)
        for (int u = 0; u < HashFrequencies; ++u) {
            double sum = 0;
            for (int y = 0; y < HashGridSide; ++y) sum += rows[Index(y, u, HashFrequencies)] * cosines[Index(v, y, HashGridSide)];
            coefficients[Index(v, u, HashFrequencies)] = sum;
        }
    return HashBits(coefficients);
}

// One side's crop: the part from Start to End (fractions of the original's side).
struct TSpan {
    double Start = 0, End = 1;
    double Length() const { return End - Start; }
};

struct TCrop {
    TSpan X, Y;
    double Correlation = -2;
};

TSpan KeySpan(int cutStart, int cutEnd) {
    return {cutStart * CropKeyStep, 1 - cutEnd * CropKeyStep};
}

TCrop KeyCrop(size_t index) {
    const int bottom = static_cast<int>(index % CropKeySteps), top = static_cast<int>(index / CropKeySteps % CropKeySteps);
    const int right = static_cast<int>(index / (CropKeySteps * CropKeySteps) % CropKeySteps);
    const int left = static_cast<int>(index / (CropKeySteps * CropKeySteps * CropKeySteps));
    return {KeySpan(left, right), KeySpan(top, bottom)};
}

double TurnedAspect(const TPictureFingerprint& edit, TTiffOrientation turn) {
    return turn >= toLeftTop && turn <= toLeftBottom ? 1 / edit.Aspect : edit.Aspect;
}

// Whether a crop of the original has the sides' ratio of the edit turned back, the log of the
// ratio of one to the other given.
bool CropFits(const TCrop& crop, double editToOriginal, double slack) {
    return std::abs(std::log(crop.X.Length() / crop.Y.Length()) - editToOriginal) <= slack;
}

// Where the samples of a side grid fall in a grid of the same side, as the lower index and the
// weight of the next one.
struct TTaps {
    std::vector<int> Index;
    std::vector<float> Weight;
};

TTaps TapsFor(TSpan span, int side) {
    TTaps taps;
    taps.Index.resize(static_cast<size_t>(side));
    taps.Weight.resize(static_cast<size_t>(side));
    for (int i = 0; i < side; ++i) {
        const double at = std::clamp((span.Start + span.Length() * (i + 0.5) / side) * side - 0.5, 0.0, side - 1.0);
        const int index = std::min(static_cast<int>(at), side - 2);
        taps.Index[static_cast<size_t>(i)] = index;
        taps.Weight[static_cast<size_t>(i)] = static_cast<float>(at - index);
    }
    return taps;
}

// The edit's grid of one round with its mean taken out, and its spread.
struct TEditGrid {
    TGrid Centred;
    double SumSquares = 0;
};

TEditGrid Centred(TGrid grid) {
    double mean = 0;
    for (float v : grid) mean += v;
    mean /= static_cast<double>(grid.size());
    TEditGrid centred{std::move(grid)};
    for (float& v : centred.Centred) {
        v = static_cast<float>(v - mean);
        centred.SumSquares += static_cast<double>(v) * v;
    }
    return centred;
}

// The normalised correlation of the edit's grid with the original's grid resampled over each crop
// of the spans given; the original's rows are resampled across once for each span of X.
void Correlate(const TGrid& original, const TEditGrid& edit, int side, std::span<const TSpan> xs,
               std::span<const TSpan> ys, double editToOriginal, double slack, std::vector<TCrop>& tried) {
    const double n = static_cast<double>(side) * side;
    std::vector<TTaps> yTaps;
    for (const TSpan& span : ys) yTaps.push_back(TapsFor(span, side));
    TGrid across(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (const TSpan& x : xs) {
        bool any = false;
        for (const TSpan& y : ys) any = any || CropFits({x, y}, editToOriginal, slack);
        if (!any) continue;
        const TTaps xTaps = TapsFor(x, side);
        for (int row = 0; row < side; ++row) {
            const float* from = original.data() + Index(row, 0, side);
            float* to = across.data() + Index(row, 0, side);
            for (int column = 0; column < side; ++column) {
                const int at = xTaps.Index[static_cast<size_t>(column)];
                to[column] = from[at] + xTaps.Weight[static_cast<size_t>(column)] * (from[at + 1] - from[at]);
            }
        }
        for (size_t j = 0; j < ys.size(); ++j) {
            if (!CropFits({x, ys[j]}, editToOriginal, slack)) continue;
            double sumO = 0, sumOO = 0, sumOE = 0;
            for (int row = 0; row < side; ++row) {
                const float* upper = across.data() + Index(yTaps[j].Index[static_cast<size_t>(row)], 0, side);
                const float* lower = upper + side;
                const float weight = yTaps[j].Weight[static_cast<size_t>(row)];
                const float* e = edit.Centred.data() + Index(row, 0, side);
                // Lanes of their own, so that the compiler may keep them in one vector each.
                std::array<float, Lanes> rowO{}, rowOO{}, rowOE{};
                for (size_t column = 0; column < static_cast<size_t>(side); column += Lanes)
                    for (size_t k = 0; k < Lanes; ++k) {
                        const size_t at = column + k;
                        const float value = upper[at] + weight * (lower[at] - upper[at]);
                        rowO[k] += value;
                        rowOO[k] += value * value;
                        rowOE[k] += value * e[at];
                    }
                for (size_t k = 0; k < Lanes; ++k) {
                    sumO += rowO[k];
                    sumOO += rowOO[k];
                    sumOE += rowOE[k];
                }
            }
            const double varO = sumOO - sumO * sumO / n;
            // A flat picture correlates with nothing.
            const double correlation =
                varO <= 1e-6 * n || edit.SumSquares <= 1e-6 * n ? 0 : sumOE / std::sqrt(varO * edit.SumSquares);
            tried.push_back({x, ys[j], correlation});
        }
    }
}

// The spans one step either way of each end of a span, within the crops searched.
std::vector<TSpan> SpansAround(TSpan centre, double step) {
    std::vector<TSpan> spans;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b)
            spans.push_back({std::clamp(centre.Start + a * step, 0.0, PictureMaxCrop),
                             std::clamp(centre.End + b * step, 1 - PictureMaxCrop, 1.0)});
    return spans;
}

TGrid ToFloat(const std::vector<uint8_t>& grey) {
    return TGrid(grey.begin(), grey.end());
}

// The log of the edit's sides' ratio, turned back, to the original's.
double EditToOriginal(const TPictureFingerprint& original, const TPictureFingerprint& edit, TTiffOrientation turn) {
    return std::log(TurnedAspect(edit, turn) / original.Aspect);
}

uint64_t TurnedBackKey(const TPictureFingerprint& edit, TTiffOrientation turn) {
    return edit.Hashes[static_cast<size_t>(InverseTurn(turn) - 1)];
}

// The log of the sides' ratio of each key's crop, by key: looked at for every original and edit.
const std::array<double, CropKeys>& KeyCropRatios() {
    static const auto ratios = [] {
        std::array<double, CropKeys> all{};
        for (size_t i = 0; i < CropKeys; ++i) all[i] = std::log(KeyCrop(i).X.Length() / KeyCrop(i).Y.Length());
        return all;
    }();
    return ratios;
}

bool KeyCropFits(size_t index, double editToOriginal) {
    return std::abs(KeyCropRatios()[index] - editToOriginal) <= AspectSlack + CropKeyStep;
}

// The keys' crops that fit the edit, nearest first.
std::vector<std::pair<int, size_t>> NearestKeys(const TPictureFingerprint& original, const TPictureFingerprint& edit,
                                                TTiffOrientation turn) {
    const uint64_t key = TurnedBackKey(edit, turn);
    const double ratio = EditToOriginal(original, edit, turn);
    std::vector<std::pair<int, size_t>> keys;
    for (size_t i = 0; i < CropKeys; ++i)
        if (KeyCropFits(i, ratio)) keys.emplace_back(std::popcount(original.CropHashes[i] ^ key), i);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// For each span a crop key cuts from a side of the kept grid: the low DCT frequencies of that span
// squeezed to HashGridSide, as weights of the kept grid's samples (HashFrequencies x
// FingerprintGreySide), so that a crop's coefficients need no squeezed picture of their own.
using TSpanBasis = std::array<float, HashFrequencies * FingerprintGreySide>;

const std::array<TSpanBasis, CropKeySteps * CropKeySteps>& SpanBases() {
    static const auto bases = [] {
        std::array<TSpanBasis, CropKeySteps * CropKeySteps> all{};
        for (int cutStart = 0; cutStart < CropKeySteps; ++cutStart)
            for (int cutEnd = 0; cutEnd < CropKeySteps; ++cutEnd) {
                const TSpan span = KeySpan(cutStart, cutEnd);
                TSpanBasis& basis = all[static_cast<size_t>(cutStart * CropKeySteps + cutEnd)];
                // Each kept sample's weight in each squeezed sample, from squeezing the sample alone.
                for (int x = 0; x < FingerprintGreySide; ++x) {
                    TGrid unit(FingerprintGreySide, 0.0f), squeezed(HashGridSide);
                    unit[static_cast<size_t>(x)] = 1;
                    AreaResample(unit.data(), FingerprintGreySide, 1, span.Start * FingerprintGreySide,
                                 span.End * FingerprintGreySide, squeezed.data(), HashGridSide, 1);
                    for (int u = 0; u < HashFrequencies; ++u) {
                        double sum = 0;
                        for (int i = 0; i < HashGridSide; ++i) sum += Cosine(u, i) * squeezed[static_cast<size_t>(i)];
                        basis[Index(u, x, FingerprintGreySide)] = static_cast<float>(sum);
                    }
                }
            }
        return all;
    }();
    return bases;
}

void CropKeysOf(const TGrid& kept, std::array<uint64_t, CropKeys>& keys) {
    const auto& bases = SpanBases();
    constexpr size_t Spans = CropKeySteps * CropKeySteps;
    // Across first, for each span of the columns: FingerprintGreySide rows x HashFrequencies.
    std::array<std::array<float, FingerprintGreySide * HashFrequencies>, Spans> across{};
    for (size_t span = 0; span < Spans; ++span)
        for (int y = 0; y < FingerprintGreySide; ++y)
            for (int u = 0; u < HashFrequencies; ++u) {
                float sum = 0;
                for (int x = 0; x < FingerprintGreySide; ++x)
                    sum += kept[Index(y, x, FingerprintGreySide)] * bases[span][Index(u, x, FingerprintGreySide)];
                across[span][Index(y, u, HashFrequencies)] = sum;
            }
    for (size_t i = 0; i < CropKeys; ++i) {
        // ((left * 3 + right) * 3 + top) * 3 + bottom: the columns' span, then the rows'.
        const size_t columns = i / Spans, rows = i % Spans;
        std::array<double, HashFrequencies * HashFrequencies> coefficients{};
        for (int v = 0; v < HashFrequencies; ++v)
            for (int u = 0; u < HashFrequencies; ++u) {
                double sum = 0;
                for (int y = 0; y < FingerprintGreySide; ++y)
                    sum += static_cast<double>(bases[rows][Index(v, y, FingerprintGreySide)]) *
                           across[columns][Index(y, u, HashFrequencies)];
                coefficients[Index(v, u, HashFrequencies)] = sum;
            }
        keys[i] = HashBits(coefficients);
    }
}

}  // namespace

TPictureFingerprint FingerprintOf(const TRGBPicture& picture) {
    const size_t pixels =
        static_cast<size_t>(std::max(picture.Width, 0)) * static_cast<size_t>(std::max(picture.Height, 0));
    if (pixels == 0 || picture.Pixels.size() < pixels * 3) throw EUndecodablePicture("Cannot fingerprint an empty picture");
    TGrid grey(pixels);
    for (size_t i = 0; i < pixels; ++i)
        grey[i] = 0.299f * picture.Pixels[3 * i] + 0.587f * picture.Pixels[3 * i + 1] + 0.114f * picture.Pixels[3 * i + 2];
    TPictureFingerprint fingerprint;
    fingerprint.Aspect = static_cast<double>(picture.Width) / picture.Height;
    const TGrid square = SquareGrey(grey.data(), picture.Width, picture.Height, FingerprintGreySide);
    fingerprint.Grey.resize(square.size());
    std::transform(square.begin(), square.end(), fingerprint.Grey.begin(),
                   [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); });
    // Keys from the kept grey picture, so that they see what the distance sees.
    const TGrid kept = ToFloat(fingerprint.Grey);
    const TGrid small = SquareGrey(kept.data(), FingerprintGreySide, FingerprintGreySide, HashGridSide);
    for (int turn = toTopLeft; turn <= toLeftBottom; ++turn)
        fingerprint.Hashes[static_cast<size_t>(turn - 1)] =
            PerceptualHash(TurnedGrid(small, HashGridSide, static_cast<TTiffOrientation>(turn)));
    CropKeysOf(kept, fingerprint.CropHashes);
    return fingerprint;
}

TPictureFingerprint FingerprintOfFile(const std::string& fileName) {
    return FingerprintOf(DecodeSmallPicture(fileName, PictureDecodeBox, PictureDecodeBox));
}

bool AspectFits(const TPictureFingerprint& original, const TPictureFingerprint& edit, TTiffOrientation turn) {
    // A crop keeps between 1 - 2 PictureMaxCrop and all of each side.
    return std::abs(EditToOriginal(original, edit, turn)) <= -std::log(1 - 2 * PictureMaxCrop) + AspectSlack;
}

int KeyDistance(const TPictureFingerprint& original, const TPictureFingerprint& edit, TTiffOrientation turn) {
    if (!AspectFits(original, edit, turn)) return NoKey;
    // Looked at for every original and edit: no allocation, no sorting.
    const uint64_t key = TurnedBackKey(edit, turn);
    const double ratio = EditToOriginal(original, edit, turn);
    int nearest = NoKey;
    for (size_t i = 0; i < CropKeys; ++i)
        if (KeyCropFits(i, ratio)) nearest = std::min(nearest, std::popcount(original.CropHashes[i] ^ key));
    return nearest;
}

double PictureDistance(const TPictureFingerprint& original, const TPictureFingerprint& edit, TTiffOrientation turn) {
    if (!AspectFits(original, edit, turn)) return 1;
    const double ratio = EditToOriginal(original, edit, turn);
    std::vector<TCrop> seeds;
    for (const auto& [bits, index] : NearestKeys(original, edit, turn)) {
        if (seeds.size() == SearchSeeds) break;
        seeds.push_back(KeyCrop(index));
    }
    if (seeds.empty()) return 1;
    const TGrid originalGrey = ToFloat(original.Grey);
    const TGrid editGrey = TurnedGrid(ToFloat(edit.Grey), FingerprintGreySide, InverseTurn(turn));
    auto best = [](const std::vector<TCrop>& crops) {
        return *std::max_element(crops.begin(), crops.end(),
                                 [](const TCrop& a, const TCrop& b) { return a.Correlation < b.Correlation; });
    };
    // The ratio of the sides may lie off by the rounding and by where the steps fall.
    auto slack = [](const TRound& round) { return AspectSlack + 2 * round.Step; };
    // Each side's grids once.
    std::map<int, std::pair<TGrid, TEditGrid>> grids;
    for (const TRound& round : Rounds)
        if (!grids.contains(round.Side))
            grids[round.Side] = round.Side == FingerprintGreySide
                                    ? std::pair(originalGrey, Centred(editGrey))
                                    : std::pair(SquareGrey(originalGrey.data(), FingerprintGreySide, FingerprintGreySide, round.Side),
                                                Centred(SquareGrey(editGrey.data(), FingerprintGreySide, FingerprintGreySide, round.Side)));
    for (const TRound& round : Rounds) {
        const auto& [o, e] = grids.at(round.Side);
        // One side at a time: the crops of the sides hardly depend on each other.
        std::vector<TCrop> tried;
        for (const TCrop& seed : seeds) {
            const std::vector<TSpan> xs = SpansAround(seed.X, round.Step), y = {seed.Y};
            Correlate(o, e, round.Side, xs, y, ratio, slack(round), tried);
        }
        if (tried.empty()) return 1;
        const TCrop acrossBest = best(tried);
        tried.clear();
        const std::vector<TSpan> x = {acrossBest.X}, ys = SpansAround(acrossBest.Y, round.Step);
        Correlate(o, e, round.Side, x, ys, ratio, slack(round), tried);
        seeds = {tried.empty() ? acrossBest : std::max(acrossBest, best(tried), [](const TCrop& a, const TCrop& b) {
            return a.Correlation < b.Correlation;
        })};
    }
    // The crop found, compared on the whole kept grid: the finest detail tells burst frames apart.
    std::vector<TCrop> found;
    const TSpan xs[] = {seeds.front().X}, ys[] = {seeds.front().Y};
    Correlate(originalGrey, grids.at(FingerprintGreySide).second, FingerprintGreySide, xs, ys, ratio, 1e9, found);
    return found.empty() ? 1 : std::clamp(1 - found.front().Correlation, 0.0, 2.0);
}

}  // namespace lumivo
