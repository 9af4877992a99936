/*
 * Tests PairShoot, which scans an originals folder and an edits folder and returns a TShootPlan:
 * pairs of one original with its edits and an optional sidecar, plus edits left unpaired with a
 * reason. It also tests OriginalKindOf, which sorts a single file into a kind by its content. Each
 * case builds a tree of TFile entries in a scratch folder through Make, whose bytes come from
 * ContentOf. It then runs PairShoot and compares the plan, turned into lines by Describe, with the
 * exact expected vector. The comparison is exact, so it also fixes the plan's order: pairs sorted
 * by original, edits sorted within a pair, and unpaired edits sorted, all byte by byte.
 */
#include "exif/restore/shoot_pairing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exif/platform/exceptions.h"
#include "exif/platform/file_stream.h"
#include "exif/tiff/tag_ids.h"
#include "support/raw_fixtures.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;

using test::Bytes;
using test::TScratchDir;

// Text holds no recognised signature. Link has no content of its own: Make creates a symbolic link
// for it instead of writing a file.
enum class TFixture { Jpeg, Dng, SensorRaw, MakerNoteTiff, Tiff, Psd, Rw2, Orf, Cr3, Raf, Heif, Png, WebP, Gif, Xmp, Text, Link };

// The first box of an ISO media file, with its major brand.
Bytes FileTypeBox(std::string_view brand) {
    // Box size 16, big-endian: four size bytes, "ftyp", the four-byte major brand and four zero
    // bytes of minor version. The size is right only for a brand of exactly four characters, as
    // "crx " and "heic" are.
    Bytes box = {0, 0, 0, 16};
    // The zero bytes go in as a view with an explicit length of 4, because a view built from a
    // literal alone would stop at the first zero and add none.
    for (std::string_view part : {std::string_view("ftyp"), brand, std::string_view("\0\0\0\0", 4)})
        box.insert(box.end(), part.begin(), part.end());
    return box;
}

// Gives only enough bytes for each kind's signature, not a full picture; pairing and
// OriginalKindOf are expected to decide from these headers alone.
Bytes ContentOf(TFixture fixture) {
    switch (fixture) {
        case TFixture::Jpeg:
            return test::Jpeg({});
        case TFixture::Dng:
            // A single directory holding only a DNGVersion entry, four bytes 1, 4, 0, 0.
            // OriginalKindOf counts this as Raw, even under a .tif name.
            return test::BuildTiff(false, {{{{ttDNGVersion, 1, 4, Bytes{1, 4, 0, 0}}}}});
        case TFixture::SensorRaw:
            // Differs from MakerNoteTiff only by the PhotometricInterpretation entry in the first
            // directory. OriginalKindOf must call this one Raw and MakerNoteTiff Other, so a maker
            // note alone does not make a raw.
            return test::BuildTiff(
                true,
                {{{{ttPhotometricInterpretation, 3, 1, test::Shorts({32803})}, {ttExifOffset, 4, 1, {}, 1}}},
                 {{{ttMakerNote, 7, 4, test::BytesOf("NOTE")}}, false}});
        case TFixture::MakerNoteTiff:
            return test::BuildTiff(true, {{{{ttExifOffset, 4, 1, {}, 1}}},
                                          {{{ttMakerNote, 7, 4, test::BytesOf("NOTE")}}, false}});
        case TFixture::Tiff:
            return test::BuildTiff(false, {{{{ttImageWidth, 3, 1, test::Shorts({8})}}}});
        case TFixture::Psd:
            return test::PsdFile({});
        case TFixture::Rw2:
            return test::CameraRawWithMagic(test::RW2Signature);
        case TFixture::Orf:
            return test::CameraRawWithMagic(test::ORFSignature);
        case TFixture::Cr3:
            // A CR3 is recognised by its "crx " brand; HEIF uses the same box with "heic".
            return FileTypeBox("crx ");
        case TFixture::Raf:
            return test::BytesOf("FUJIFILMCCD-RAW 0201FF383501");
        case TFixture::Heif:
            return FileTypeBox("heic");
        case TFixture::Png:
            // The eight-byte PNG signature. OriginalKindOf ranks a PNG as Other, but PNG is still
            // accepted as an edit.
            return test::BytesOf("\x89PNG\r\n\x1A\n");
        case TFixture::WebP:
            // A RIFF header with a length of 4, followed by the WEBP form type, is enough to count
            // as a WebP edit.
            return Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'};
        case TFixture::Gif:
            return test::BytesOf("GIF89a");
        case TFixture::Xmp:
            // A bare XMP packet wrapper. This content, not the .xmp extension, makes a file a
            // sidecar: an .xmp file holding Text is not one.
            return test::BytesOf("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
                                 "xmlns:x=\"adobe:ns:meta/\"/><?xpacket end=\"w\"?>");
        case TFixture::Text:
        // Text and Link leave the switch and take the fallback bytes below. Make never writes them
        // for Link.
        case TFixture::Link:
            break;
    }
    return test::BytesOf("not a picture at all");
}

// path is relative to the scratch folder and may name subfolders, which Make creates.
struct TFile {
    std::string path;
    TFixture fixture;
    // For a link: where it points, relative to the scratch folder.
    std::string target = {};
};

// Files are made in list order. A link's target need not exist, which is how a dangling link is
// made.
void Make(const TScratchDir& dir, const std::vector<TFile>& files) {
    for (const TFile& file : files) {
        fs::path path = dir / file.path;
        fs::create_directories(path.parent_path());
        // The link points at the absolute path dir / target, not at a relative one, so it resolves
        // the same from any folder.
        if (file.fixture == TFixture::Link)
            fs::create_symlink(dir / file.target, path);
        else
            test::WriteFile(path, ContentOf(file.fixture));
    }
}

// A plan as lines, with paths relative to the scratch folder: "ORIGINAL <- EDIT, EDIT" for each pair
// (and " + SIDECAR" when it has one),
// then "EDIT: REASON" for each edit left without an original.
std::vector<std::string> Describe(const TShootPlan& plan, const fs::path& root) {
    // lexically_relative only compares the text of the paths. A path PairShoot reports in another
    // spelling than under root would come out with "..", and the expected lines would not match.
    auto relative = [&](const std::string& path) { return fs::path(path).lexically_relative(root).string(); };
    std::vector<std::string> lines;
    // Pairs first, in plan order, then unpaired edits. The expected vectors assume PairShoot
    // already orders both lists.
    for (const TShootPair& pair : plan.Pairs) {
        std::string line = relative(pair.Original) + " <-";
        for (size_t i = 0; i < pair.Edits.size(); ++i)
            line += (i == 0 ? " " : ", ") + relative(pair.Edits[i]);
        // An empty Sidecar means none, so no " + " part is written.
        if (!pair.Sidecar.empty()) line += " + " + relative(pair.Sidecar);
        lines.push_back(line);
    }
    for (const TUnpairedEdit& unpaired : plan.Unpaired)
        lines.push_back(relative(unpaired.Edit) + ": " + unpaired.Reason);
    return lines;
}

// originals and edits are folder names relative to the scratch folder and may be the same.
// recursive is passed straight to PairShoot. plan lists the lines Describe must produce, in order.
struct TPairingCase {
    const char* name;
    std::vector<TFile> files;
    std::string originals, edits;
    bool recursive;
    std::vector<std::string> plan;
};

void PrintTo(const TPairingCase& c, std::ostream* os) {
    *os << c.name;
}

class ShootPairingRules : public testing::TestWithParam<TPairingCase> {};

TEST_P(ShootPairingRules, Pair) {
    const TPairingCase& c = GetParam();
    TScratchDir dir;
    // Cases also fix what takes no part. In the edits folder, ".lumivo-" files are skipped, and so
    // is NAME_original.EXT beside NAME.EXT, in any letter case; the same name with another
    // extension, alone, or in another folder is an edit. When both folders are one, no file pairs
    // with itself, and an original of other edits is reported rather than restored. Links to files
    // are never originals. Links to files among the edits are listed as symbolic links, dangling
    // ones not at all, and links to folders are not entered.
    Make(dir, c.files);
    // Cases fix the folder rules. Without recursion, subfolders of either side are ignored; with
    // it, every level is searched. Among originals of equal name and kind, the one in the edit's
    // own relative folder (compared without letter case) wins, and with none there they are
    // ambiguous. The edit's own folder counts before kind. Kind decides only when the candidates
    // share one folder.
    TShootPlan plan = PairShoot((dir / c.originals).string(), (dir / c.edits).string(), c.recursive);
    EXPECT_EQ(Describe(plan, dir.Path()), c.plan);
}

using F = TFixture;
// The line of an edit left without an original for want of one.
std::string NoOriginal(const std::string& edit) {
    // Matches the reason text PairShoot gives when no original's name fits the edit.
    return edit + ": no original named like it";
}

// An edit pairs with an original when, ignoring case, its name minus the last extension equals the
// original's, or continues it after a separator: IMG_0042-edit, IMG_0042_1 and "IMG_0042 (2)" fit
// IMG_0042, while IMG_00421 and IMG_004 do not. The longest fitting original wins, so
// IMG_0042_1-edit goes to IMG_0042_1. Kinds rank raw, HEIF, JPEG, other, sidecar; two of the best
// rank are ambiguous. Content, not extension, decides kind and whether a file takes part. A
// sidecar joins a raw in the same folder, preferring one named after the raw's whole name.
INSTANTIATE_TEST_SUITE_P(
    ShootPairing, ShootPairingRules,
    testing::Values(
        TPairingCase{
            "SuffixesThatEditorsAdd",
            {{"o/IMG_0042.jpg", F::Jpeg},
             {"e/IMG_0042.jpg", F::Jpeg},
             {"e/IMG_0042-edit.jpg", F::Jpeg},
             {"e/IMG_0042_1.jpg", F::Jpeg},
             {"e/IMG_0042 (2).jpg", F::Jpeg},
             {"e/IMG_00421.jpg", F::Jpeg},
             {"e/IMG_004.jpg", F::Jpeg}},
            "o",
            "e",
            false,
            {"o/IMG_0042.jpg <- e/IMG_0042 (2).jpg, e/IMG_0042-edit.jpg, e/IMG_0042.jpg, e/IMG_0042_1.jpg",
             NoOriginal("e/IMG_004.jpg"), NoOriginal("e/IMG_00421.jpg")}},
        TPairingCase{"CaseIsIgnored",
                     {{"o/IMG_0042.jpg", F::Jpeg}, {"e/img_0042-Edit.JPG", F::Jpeg}},
                     "o",
                     "e",
                     false,
                     {"o/IMG_0042.jpg <- e/img_0042-Edit.JPG"}},
        TPairingCase{"TheLongestNameWins",
                     {{"o/IMG_0042.jpg", F::Jpeg},
                      {"o/IMG_0042_1.jpg", F::Jpeg},
                      {"e/IMG_0042_1.jpg", F::Jpeg},
                      {"e/IMG_0042_1-edit.jpg", F::Jpeg},
                      {"e/IMG_0042_2.jpg", F::Jpeg}},
                     "o",
                     "e",
                     false,
                     {"o/IMG_0042.jpg <- e/IMG_0042_2.jpg",
                      "o/IMG_0042_1.jpg <- e/IMG_0042_1-edit.jpg, e/IMG_0042_1.jpg"}},
        TPairingCase{"OnlyTheLastExtensionIsCut",
                     {{"o/a.b.jpg", F::Jpeg},
                      {"o/README", F::Jpeg},
                      {"e/a.b-edit.jpg", F::Jpeg},
                      {"e/a.jpg", F::Jpeg},
                      {"e/README_1.jpg", F::Jpeg}},
                     "o",
                     "e",
                     false,
                     {"o/README <- e/README_1.jpg", "o/a.b.jpg <- e/a.b-edit.jpg", NoOriginal("e/a.jpg")}},
        TPairingCase{
            "ARawWinsOverAJpegOverTheRest",
            {{"o/IMG_1.dng", F::Dng},
             {"o/IMG_1.jpg", F::Jpeg},
             {"o/IMG_1.tif", F::Tiff},
             {"o/IMG_1.psd", F::Psd},
             {"o/IMG_2.CR2", F::SensorRaw},
             {"o/IMG_2.JPG", F::Jpeg},
             {"o/IMG_3.tif", F::Tiff},
             {"o/IMG_3.jpg", F::Jpeg},
             {"o/IMG_3.psd", F::Psd},
             {"e/IMG_1-edit.jpg", F::Jpeg},
             {"e/IMG_2.jpg", F::Jpeg},
             {"e/IMG_3.jpg", F::Jpeg}},
            "o",
            "e",
            false,
            {"o/IMG_1.dng <- e/IMG_1-edit.jpg", "o/IMG_2.CR2 <- e/IMG_2.jpg", "o/IMG_3.jpg <- e/IMG_3.jpg"}},
        TPairingCase{"RawsInEveryLayoutWinOverHeifOverJpegOverTheRestOverASidecar",
                     {{"o/A.RW2", F::Rw2},
                      {"o/A.HEIC", F::Heif},
                      {"o/B.ORF", F::Orf},
                      {"o/B.jpg", F::Jpeg},
                      {"o/C.CR3", F::Cr3},
                      {"o/C.heic", F::Heif},
                      {"o/D.RAF", F::Raf},
                      {"o/D.png", F::Png},
                      {"o/E.heif", F::Heif},
                      {"o/E.jpg", F::Jpeg},
                      {"o/F.png", F::Png},
                      {"o/F.xmp", F::Xmp},
                      {"o/G.jpg", F::Jpeg},
                      {"o/G.xmp", F::Xmp},
                      {"e/A.jpg", F::Jpeg},
                      {"e/B.jpg", F::Jpeg},
                      {"e/C.jpg", F::Jpeg},
                      {"e/D.jpg", F::Jpeg},
                      {"e/E.jpg", F::Jpeg},
                      {"e/F.jpg", F::Jpeg},
                      {"e/G-edit.jpg", F::Jpeg}},
                     "o",
                     "e",
                     false,
                     {"o/A.RW2 <- e/A.jpg", "o/B.ORF <- e/B.jpg", "o/C.CR3 <- e/C.jpg", "o/D.RAF <- e/D.jpg",
                      "o/E.heif <- e/E.jpg", "o/F.png <- e/F.jpg", "o/G.jpg <- e/G-edit.jpg"}},
        TPairingCase{"ASidecarBesideARawJoinsIt",
                     {{"o/IMG_1.CR3", F::Cr3},
                      {"o/IMG_1.xmp", F::Xmp},
                      {"o/IMG_2.ORF", F::Orf},
                      {"o/img_2.XMP", F::Xmp},
                      {"o/IMG_3.RAF", F::Raf},
                      {"o/IMG_3.xmp", F::Xmp},
                      {"o/IMG_3.RAF.xmp", F::Xmp},
                      {"o/IMG_4.CR2", F::SensorRaw},
                      {"o/IMG_4.xmp", F::Text},
                      {"e/IMG_1-edit.jpg", F::Jpeg},
                      {"e/IMG_2.jpg", F::Jpeg},
                      {"e/IMG_3.jpg", F::Jpeg},
                      {"e/IMG_4.jpg", F::Jpeg}},
                     "o",
                     "e",
                     false,
                     // The one named after the whole raw is the raw's; the other is an original
                     // of its own, which the raw outranks.
                     {"o/IMG_1.CR3 <- e/IMG_1-edit.jpg + o/IMG_1.xmp", "o/IMG_2.ORF <- e/IMG_2.jpg + o/img_2.XMP",
                      "o/IMG_3.RAF <- e/IMG_3.jpg + o/IMG_3.RAF.xmp", "o/IMG_4.CR2 <- e/IMG_4.jpg"}},
        TPairingCase{"ASidecarAloneIsAnOriginal",
                     {{"o/IMG_5.xmp", F::Xmp},
                      {"o/sub/IMG_6.DNG", F::Dng},
                      {"o/IMG_6.xmp", F::Xmp},
                      {"o/IMG_7.jpg", F::Jpeg},
                      {"o/IMG_7.xmp", F::Xmp},
                      {"e/IMG_5-edit.jpg", F::Jpeg},
                      {"e/IMG_6.jpg", F::Jpeg},
                      {"e/IMG_7.jpg", F::Jpeg}},
                     "o",
                     "e",
                     true,
                     // A sidecar beside a picture that is no raw, or in another folder than the
                     // raw, stays apart.
                     {"o/IMG_5.xmp <- e/IMG_5-edit.jpg", "o/IMG_6.xmp <- e/IMG_6.jpg", "o/IMG_7.jpg <- e/IMG_7.jpg"}},
        TPairingCase{"OriginalsOfOneKindAndNameAreAmbiguous",
                     {{"o/IMG_4.tif", F::Tiff},
                      {"o/IMG_4.psd", F::Psd},
                      {"o/IMG_5.jpg", F::Jpeg},
                      {"o/img_5.jpeg", F::Jpeg},
                      {"e/IMG_4.jpg", F::Jpeg},
                      {"e/IMG_5-edit.jpg", F::Jpeg}},
                     "o",
                     "e",
                     false,
                     {"e/IMG_4.jpg: several originals named IMG_4",
                      "e/IMG_5-edit.jpg: several originals named IMG_5"}},
        TPairingCase{"ContentDecidesNotTheExtension",
                     {{"o/IMG_6.dng", F::Text},
                      {"o/IMG_6.png", F::Jpeg},
                      {"o/IMG_7.jpg", F::Text},
                      {"e/IMG_6.jpg", F::Jpeg},
                      {"e/IMG_7.jpg", F::Jpeg},
                      {"e/IMG_6-notes.jpg", F::Text},
                      {"e/IMG_6_1.tif", F::Tiff},
                      {"e/IMG_6_2", F::Jpeg}},
                     "o",
                     "e",
                     false,
                     {"o/IMG_6.png <- e/IMG_6.jpg, e/IMG_6_1.tif, e/IMG_6_2", NoOriginal("e/IMG_7.jpg")}},
        // Editors export PNG, WebP, TIFF and HEIF too; a raw or a GIF among the edits is none.
        TPairingCase{"EditsOfEveryFormatARestoreWritesInto",
                     {{"o/IMG_1.CR2", F::Dng},
                      {"e/IMG_1.png", F::Png},
                      {"e/IMG_1-web.webp", F::WebP},
                      {"e/IMG_1.heic", F::Heif},
                      {"e/IMG_1-print.tif", F::Tiff},
                      {"e/IMG_1-anim.gif", F::Gif},
                      {"e/IMG_1-raw.dng", F::Dng}},
                     "o",
                     "e",
                     false,
                     {"o/IMG_1.CR2 <- e/IMG_1-print.tif, e/IMG_1-web.webp, e/IMG_1.heic, e/IMG_1.png"}},
        TPairingCase{"EditsWithoutOriginals",
                     {{"o/IMG_1.jpg", F::Jpeg}, {"e/DSC_1.jpg", F::Jpeg}, {"e/IMG_2.jpg", F::Jpeg}},
                     "o",
                     "e",
                     false,
                     {NoOriginal("e/DSC_1.jpg"), NoOriginal("e/IMG_2.jpg")}},
        TPairingCase{"SubFoldersStayOutWithoutRecursive",
                     {{"o/IMG_1.jpg", F::Jpeg},
                      {"o/day2/IMG_2.jpg", F::Jpeg},
                      {"e/IMG_1.jpg", F::Jpeg},
                      {"e/IMG_2.jpg", F::Jpeg},
                      {"e/day2/IMG_2-edit.jpg", F::Jpeg}},
                     "o",
                     "e",
                     false,
                     {"o/IMG_1.jpg <- e/IMG_1.jpg", NoOriginal("e/IMG_2.jpg")}},
        TPairingCase{"RecursiveSearchesEverySubFolder",
                     {{"o/IMG_1.jpg", F::Jpeg},
                      {"o/day2/late/IMG_2.jpg", F::Jpeg},
                      {"e/IMG_1.jpg", F::Jpeg},
                      {"e/IMG_2.jpg", F::Jpeg},
                      {"e/day2/IMG_2-edit.jpg", F::Jpeg},
                      {"e/best/IMG_1_1.jpg", F::Jpeg}},
                     "o",
                     "e",
                     true,
                     {"o/IMG_1.jpg <- e/IMG_1.jpg, e/best/IMG_1_1.jpg",
                      "o/day2/late/IMG_2.jpg <- e/IMG_2.jpg, e/day2/IMG_2-edit.jpg"}},
        TPairingCase{"TheSameRelativeFolderDecidesBetweenEquals",
                     {{"o/day1/IMG_1.jpg", F::Jpeg},
                      {"o/day2/IMG_1.jpg", F::Jpeg},
                      {"o/Day3/sub/IMG_1.jpg", F::Jpeg},
                      {"e/day1/IMG_1-edit.jpg", F::Jpeg},
                      {"e/day2/IMG_1.jpg", F::Jpeg},
                      {"e/day3/SUB/IMG_1.jpg", F::Jpeg}},
                     "o",
                     "e",
                     true,
                     {"o/Day3/sub/IMG_1.jpg <- e/day3/SUB/IMG_1.jpg",
                      "o/day1/IMG_1.jpg <- e/day1/IMG_1-edit.jpg", "o/day2/IMG_1.jpg <- e/day2/IMG_1.jpg"}},
        TPairingCase{"EqualsInOtherFoldersAreAmbiguous",
                     {{"o/day1/IMG_1.jpg", F::Jpeg},
                      {"o/day2/IMG_1.jpg", F::Jpeg},
                      {"e/IMG_1.jpg", F::Jpeg},
                      {"e/day3/IMG_1-edit.jpg", F::Jpeg}},
                     "o",
                     "e",
                     true,
                     {"e/IMG_1.jpg: several originals named IMG_1",
                      "e/day3/IMG_1-edit.jpg: several originals named IMG_1"}},
        // Camera numbers start again: one name in two folders is two shots.
        TPairingCase{
            "TheEditsOwnFolderGoesBeforeTheKind",
            {{"o/day1/IMG_1.jpg", F::Jpeg}, {"o/raw/IMG_1.dng", F::Dng}, {"e/day1/IMG_1.jpg", F::Jpeg}},
            "o",
            "e",
            true,
            {"o/day1/IMG_1.jpg <- e/day1/IMG_1.jpg"}},
        TPairingCase{"TheKindDecidesWithinTheOneFolderAllShare",
                     {{"o/day1/IMG_1.jpg", F::Jpeg}, {"o/day1/IMG_1.dng", F::Dng}, {"e/IMG_1.jpg", F::Jpeg}},
                     "o",
                     "e",
                     true,
                     {"o/day1/IMG_1.dng <- e/IMG_1.jpg"}},
        TPairingCase{"AKindInOneFolderAndAnotherElsewhereIsAmbiguous",
                     {{"o/day1/IMG_1.jpg", F::Jpeg}, {"o/raw/IMG_1.dng", F::Dng}, {"e/IMG_1.jpg", F::Jpeg}},
                     "o",
                     "e",
                     true,
                     {"e/IMG_1.jpg: several originals named IMG_1"}},
        TPairingCase{"BackupsAndTemporaryFilesAreSkipped",
                     {{"o/IMG_1.jpg", F::Jpeg},
                      {"o/IMG_2.jpg", F::Jpeg},
                      {"o/IMG_3.jpg", F::Jpeg},
                      {"o/.lumivo-IMG_4.jpg", F::Jpeg},
                      {"e/IMG_1.jpg", F::Jpeg},
                      {"e/IMG_1_original.jpg", F::Jpeg},
                      {"e/.lumivo-IMG_1.jpg", F::Jpeg},
                      // No file of its own beside it, and another extension: these are edits.
                      {"e/IMG_2_original.jpg", F::Jpeg},
                      {"e/IMG_3.jpg", F::Jpeg},
                      {"e/IMG_3_original.jpeg", F::Jpeg},
                      {"e/IMG_4.jpg", F::Jpeg}},
                     "o",
                     "e",
                     false,
                     {"o/IMG_1.jpg <- e/IMG_1.jpg", "o/IMG_2.jpg <- e/IMG_2_original.jpg",
                      "o/IMG_3.jpg <- e/IMG_3.jpg, e/IMG_3_original.jpeg", NoOriginal("e/IMG_4.jpg")}},
        TPairingCase{"BackupsInAnyLetterCaseAreSkipped",
                     {{"o/IMG_1.jpg", F::Jpeg},
                      {"o/IMG_2.jpg", F::Jpeg},
                      {"e/IMG_1.JPG", F::Jpeg},
                      {"e/IMG_1_ORIGINAL.JPG", F::Jpeg},
                      {"e/IMG_2-edit.jpg", F::Jpeg},
                      {"e/IMG_2-Edit_Original.JPG", F::Jpeg}},
                     "o",
                     "e",
                     false,
                     {"o/IMG_1.jpg <- e/IMG_1.JPG", "o/IMG_2.jpg <- e/IMG_2-edit.jpg"}},
        TPairingCase{
            "ABackupIsOnlyOneBesideItsFile",
            {{"o/IMG_1.jpg", F::Jpeg}, {"e/IMG_1.jpg", F::Jpeg}, {"e/old/IMG_1_original.jpg", F::Jpeg}},
            "o",
            "e",
            true,
            {"o/IMG_1.jpg <- e/IMG_1.jpg, e/old/IMG_1_original.jpg"}},
        TPairingCase{"OneFolderForBothPairsNoFileWithItself",
                     {{"shoot/IMG_1.jpg", F::Jpeg},
                      {"shoot/IMG_1-edit.jpg", F::Jpeg},
                      {"shoot/IMG_2.dng", F::Dng},
                      {"shoot/IMG_2_1.jpg", F::Jpeg}},
                     "shoot",
                     "shoot",
                     false,
                     {"shoot/IMG_1.jpg <- shoot/IMG_1-edit.jpg", "shoot/IMG_2.dng <- shoot/IMG_2_1.jpg"}},
        TPairingCase{"OneFolderForBothKeepsTheCamerasJPEGBesideItsRawAsAnOriginal",
                     {{"shoot/IMG_0042.dng", F::Dng},
                      {"shoot/IMG_0042.jpg", F::Jpeg},
                      {"shoot/IMG_0042-edit.jpg", F::Jpeg}},
                     "shoot",
                     "shoot",
                     false,
                     {"shoot/IMG_0042.dng <- shoot/IMG_0042-edit.jpg"}},
        TPairingCase{"OneFolderForBothRestoresNoOriginalOfOtherEdits",
                     {{"shoot/IMG_1.jpg", F::Jpeg},
                      {"shoot/IMG_1_2.jpg", F::Jpeg},
                      {"shoot/IMG_1_2-edit.jpg", F::Jpeg}},
                     "shoot",
                     "shoot",
                     false,
                     {"shoot/IMG_1_2.jpg <- shoot/IMG_1_2-edit.jpg",
                      "shoot/IMG_1_2.jpg: is itself the original of other edits"}},
        TPairingCase{"EditsInsideTheOriginalsFolder",
                     {{"shoot/IMG_1.jpg", F::Jpeg}, {"shoot/edits/IMG_1.jpg", F::Jpeg}},
                     "shoot",
                     "shoot/edits",
                     true,
                     {"shoot/IMG_1.jpg <- shoot/edits/IMG_1.jpg"}},
        // A link in a folder others may write could lead to anyone's file: links to files take no
        // part (one among the edits is listed, unopened), links to folders are not followed.
        TPairingCase{"LinksToFilesAreSkippedLinksToFoldersAreNotFollowed",
                     {{"elsewhere/IMG_1.jpg", F::Jpeg},
                      {"elsewhere/IMG_1-edit.jpg", F::Jpeg},
                      {"o/IMG_1.jpg", F::Link, "elsewhere/IMG_1.jpg"},
                      {"o/IMG_2.jpg", F::Jpeg},
                      {"e/IMG_1.jpg", F::Jpeg},
                      {"e/linked", F::Link, "elsewhere"},
                      {"e/IMG_2-edit.jpg", F::Link, "elsewhere/IMG_1-edit.jpg"},
                      {"e/IMG_2_1.jpg", F::Jpeg},
                      {"e/IMG_2.jpg", F::Link, "o/IMG_2.jpg"},
                      {"e/IMG_3.jpg", F::Link, "elsewhere/missing.jpg"}},
                     "o",
                     "e",
                     true,
                     {"o/IMG_2.jpg <- e/IMG_2_1.jpg", NoOriginal("e/IMG_1.jpg"),
                      "e/IMG_2-edit.jpg: is a symbolic link", "e/IMG_2.jpg: is a symbolic link"}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The DNG would outrank the JPEG, and IMG_1-edit.jpg would be an edit, but both are held open
// exclusively. The plan must pair the JPEG instead and leave the locked edit out entirely, not
// even listing it as unpaired.
TEST(ShootPairing, AFileThatCannotBeOpenedTakesNoPart) {
    TScratchDir dir;
    Make(dir, {{"o/IMG_1.dng", F::Dng},
               {"o/IMG_1.jpg", F::Jpeg},
               {"e/IMG_1.jpg", F::Jpeg},
               {"e/IMG_1-edit.jpg", F::Jpeg}});
    // Held by a writer that shuts everybody out, as a save in progress does.
    TFileStream lockedOriginal((dir / "o/IMG_1.dng").string(), fmOpenReadWrite | fmShareExclusive);
    // Both streams are locals, so they stay open, and their locks held, until the test ends,
    // across the PairShoot call below.
    TFileStream lockedEdit((dir / "e/IMG_1-edit.jpg").string(), fmOpenReadWrite | fmShareExclusive);
    TShootPlan plan = PairShoot((dir / "o").string(), (dir / "e").string(), false);
    EXPECT_EQ(Describe(plan, dir.Path()), std::vector<std::string>{"o/IMG_1.jpg <- e/IMG_1.jpg"});
}

// Many backups beside their files, in whatever order the folder lists them: none is taken for an
// edit of its own.
TEST(ShootPairing, EveryBackupBesideItsFileIsLeftOut) {
    TScratchDir dir;
    std::vector<TFile> files = {{"o/IMG_1.jpg", F::Jpeg}};
    std::vector<std::string> expected;
    // The stems I0 to I23 match no original, since IMG_1 does not fit them, so each plain file
    // must appear as unpaired. Its backup beside it must not appear at all, whatever order the
    // folder lists the 48 files in.
    for (int n = 0; n < 24; ++n) {
        const std::string stem = "e/I" + std::to_string(n);
        files.push_back({stem + ".jpg", F::Jpeg});
        files.push_back({stem + "_original.jpg", F::Jpeg});
        expected.push_back(NoOriginal(stem + ".jpg"));
    }
    Make(dir, files);
    // Sorting matches the plan's byte order, in which "e/I19.jpg" comes before "e/I2.jpg" because
    // '1' sorts before '2'.
    std::sort(expected.begin(), expected.end());
    TShootPlan plan = PairShoot((dir / "o").string(), (dir / "e").string(), false);
    EXPECT_EQ(Describe(plan, dir.Path()), expected);
}

// PairShoot must throw EFOpenError whose message contains the offending path when either folder is
// missing or is a plain file. ADD_FAILURE is used instead of FAIL so that one case without an
// exception does not end the test before the other cases run.
TEST(ShootPairing, AMissingFolderRaises) {
    TScratchDir dir;
    Make(dir, {{"folder/IMG_1.jpg", F::Jpeg}, {"file", F::Jpeg}});
    const std::string folder = (dir / "folder").string();
    struct {
        const char* name;
        std::string originals, edits, culprit;
    } const cases[] = {
        {"missing originals", (dir / "missing").string(), folder, (dir / "missing").string()},
        {"missing edits", folder, (dir / "missing").string(), (dir / "missing").string()},
        {"originals are a file", (dir / "file").string(), folder, (dir / "file").string()},
        {"edits are a file", folder, (dir / "file").string(), (dir / "file").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PairShoot(c.originals, c.edits, true);
            ADD_FAILURE() << "no exception";
        } catch (const EFOpenError& e) {
            EXPECT_NE(e.Message().find(c.culprit), std::string::npos) << e.Message();
        }
    }
}

// OriginalKindOf judges content whatever the extension, and answers nullopt for text, an empty
// file, a folder and a missing path. It follows a symbolic link: link.jpg, pointing at raw.cr2, is
// Raw, although PairShoot leaves links out.
TEST(ShootPairing, OriginalKindsByContent) {
    TScratchDir dir;
    Make(dir, {{"raw.cr2", F::SensorRaw},
               {"raw.tif", F::Dng},
               {"picture.dng", F::Jpeg},
               {"plain.dng", F::Tiff},
               {"exported.tif", F::MakerNoteTiff},
               {"layers.jpg", F::Psd},
               {"panasonic.raw", F::Rw2},
               {"olympus.raw", F::Orf},
               {"canon.jpg", F::Cr3},
               {"fujifilm.raw", F::Raf},
               {"phone.jpg", F::Heif},
               {"screen.jpg", F::Png},
               {"sidecar.txt", F::Xmp},
               {"notes.jpg", F::Text},
               {"link.jpg", F::Link, "raw.cr2"},
               {"folder/x.jpg", F::Jpeg}});
    // Written directly because ContentOf has no empty content: a zero-byte file must give no kind.
    test::WriteFile(dir / "empty.jpg", {});
    struct {
        const char* file;
        std::optional<TOriginalKind> kind;
    } const cases[] = {
        {"raw.cr2", TOriginalKind::Raw},
        {"raw.tif", TOriginalKind::Raw},
        {"picture.dng", TOriginalKind::Jpeg},
        {"plain.dng", TOriginalKind::Other},
        {"exported.tif", TOriginalKind::Other},
        {"layers.jpg", TOriginalKind::Other},
        {"panasonic.raw", TOriginalKind::Raw},
        {"olympus.raw", TOriginalKind::Raw},
        {"canon.jpg", TOriginalKind::Raw},
        {"fujifilm.raw", TOriginalKind::Raw},
        {"phone.jpg", TOriginalKind::Heif},
        {"screen.jpg", TOriginalKind::Other},
        {"sidecar.txt", TOriginalKind::Sidecar},
        {"notes.jpg", std::nullopt},
        {"link.jpg", TOriginalKind::Raw},
        {"empty.jpg", std::nullopt},
        {"folder", std::nullopt},
        {"missing.jpg", std::nullopt},
    };
    // Each path is checked separately, so a wrong kind names its file through SCOPED_TRACE and the
    // remaining files are still checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(OriginalKindOf((dir / c.file).string()), c.kind);
    }
}

}  // namespace
}  // namespace lumivo
