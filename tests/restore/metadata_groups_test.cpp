// Metadata groups left out of a restore or kept from the destination, as exiv2 and exiftool see the
// restored files: a group left out is absent from every place it was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exif/model/exif_data.h"
#include "exif/platform/exceptions.h"
#include "exif/restore/metadata_groups.h"
#include "exif/restore/restore_engine.h"
#include "restore/group_fixtures.h"
#include "restore/picture_fixtures.h"
#include "support/outside_readers.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;

// One spelling of a group list and the mask ParseMetadataGroups must make of it; Name is streamed
// into the failure message so a failing row can be told apart.
struct TWordsCase {
    const char* Name;
    const char* Text;
    TMetadataGroups Groups;
};

// Words are matched whatever their case and with blanks around them, and are joined with bitwise
// OR. So "exif,exif" gives mgExif alone, and all eight words together give AllMetadataGroups.
TEST(MetadataGroupWords, ReadsEveryGroupInAnyCaseWithBlanks) {
    const TWordsCase cases[] = {
        {"one", "gps", mgGPS},
        {"two", "gps,serial", mgGPS | mgSerial},
        {"blanks and capitals", " GPS , Serial ", mgGPS | mgSerial},
        {"repeated", "exif,exif", mgExif},
        {"every one", "gps,makernote,xmp,iptc,thumbnail,exif,serial,owner", AllMetadataGroups},
    };
    // Each row is checked on its own, so one wrong row does not hide the rows after it.
    for (const TWordsCase& c : cases) EXPECT_EQ(ParseMetadataGroups(c.Text), c.Groups) << c.Name;
}

// Two kinds of refusal are checked: a word that names no group, and an empty piece (an empty text,
// a trailing comma, or a blank before a comma). Both messages end with the same list of accepted
// words.
TEST(MetadataGroupWords, RefusesWordsThatNameNoGroupNamingThem) {
    // The tail every message must end with, word for word and in this order.
    const std::string groups = "(groups: gps, makernote, xmp, iptc, thumbnail, exif, serial, owner)";
    const std::pair<const char*, std::string> cases[] = {
        {"gsp", "unknown group \"gsp\" " + groups},
        {"gps,camera", "unknown group \"camera\" " + groups},
        {"", "a group is missing in \"\" " + groups},
        {"gps,", "a group is missing in \"gps,\" " + groups},
        {" , gps", "a group is missing in \" , gps\" " + groups},
    };
    // ADD_FAILURE records a text that was wrongly accepted and goes on to the next row. Only
    // EConvertError is caught, so any other exception escapes and fails the test.
    for (const auto& [text, message] : cases) {
        try {
            ParseMetadataGroups(text);
            ADD_FAILURE() << "accepted \"" << text << "\"";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// Every test here compares exiv2's and exiftool's views, so SetUp skips when either tool is
// missing. Otherwise it writes a fresh groups fixture to source in this test's scratch directory.
class MetadataGroups : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::OutsideReadersInstalled()) GTEST_SKIP() << "exiv2 or exiftool is not installed";
        source = dir / "DSCN0010.jpg";
        test::WriteGroupsFixture(source);
    }

    // An editor's export of the source, restored with the selection.
    fs::path Restored(const std::string& name, TMetadataSelection selection, const test::Bytes& edit = {}) {
        // The destination stands for an editor's output: a re-encoded copy of the source with no
        // metadata, or the caller's edit bytes when they are given.
        const fs::path destination = dir / name;
        test::WriteFile(destination, edit.empty() ? test::EditedCopy(source) : edit);
        TRestoreOptions options;
        // The plain-restore test expects "Iptc." keys in the restored view, and these are the
        // options that restore is made with.
        options.CarryIPTC = true;
        options.Selection = selection;
        const std::vector<std::string> destinations = {destination.string()};
        // RestoreMetadata returns one result per destination, so at(0) is this destination's
        // result. EXPECT rather than ASSERT lets the caller's own checks still run and report on
        // the returned path.
        const std::vector<TRestoreResult> results = RestoreMetadata(source.string(), destinations, options);
        EXPECT_TRUE(results.at(0).Ok) << results.at(0).Error;
        return destination;
    }

    // One scratch directory per test. The source and every restored file live in it under distinct
    // names.
    test::TScratchDir dir;
    fs::path source;
};

// One excluded group, with substrings searched for in the combined reader view. A substring is
// either a key prefix, which stands for a whole place, or a fixture value, which stands for
// wherever that value was written.
struct TPlaceCase {
    const char* Name;
    TMetadataGroups Excluded;
    // Keys and values that must be nowhere in exiv2's and exiftool's view of the restored file.
    std::vector<std::string> Gone;
    // And some that must stay: the other groups.
    std::vector<std::string> Stays;
};

// Built once and shared by the plain-restore test and the exclusion test, so each Gone string is
// shown both to be in the fixture and to go away when its group is excluded.
const std::vector<TPlaceCase>& PlaceCases() {
    using namespace test;
    // A prefix such as "Exif.GPSInfo." matches every key in that place. A value such as
    // FixtureBodySerial matches it under whatever key or reader it shows up.
    static const std::vector<TPlaceCase> cases = {
        {"gps", mgGPS, {"GPSLatitude", "Exif.GPSInfo.", "EXIF:GPS:"}, {FixtureBodySerial, "Exif.Image.Make", FixtureCity}},
        {"serial", mgSerial, {FixtureBodySerial, FixtureLensSerial}, {"Exif.GPSInfo.GPSLatitude", FixtureOwner}},
        {"owner",
         mgOwner,
         {FixtureOwner, FixtureArtist, FixtureCopyright, FixtureByline},
         {FixtureBodySerial, FixtureKeyword, "Exif.GPSInfo.GPSLatitude"}},
        {"xmp", mgXMP, {"Xmp.", "XMP:"}, {"Exif.Photo.BodySerialNumber", "Exif.GPSInfo.GPSLatitude", FixtureKeyword}},
        {"iptc",
         mgIPTC,
         {"Iptc.", "IPTC:", FixtureKeyword, FixtureCity, "Xmp.iptc."},
         {"Xmp.photoshop.Credit", "Xmp.dc.creator", "Exif.GPSInfo.GPSLatitude"}},
        {"makernote", mgMakerNote, {"Exif.Photo.MakerNote", "Exif.Nikon3.", "MakerNotes:"}, {"Exif.Image.Make"}},
        {"thumbnail", mgThumbnail, {"Exif.Thumbnail.", "EXIF:IFD1:"}, {"Exif.Image.Make", "Exif.Nikon3."}},
        {"exif",
         mgExif,
         {"Exif.Photo.FNumber", "Xmp.exif.FNumber", "Exif.Photo.ExposureTime", "Exif.Photo.DateTimeOriginal"},
         // Make stays with the maker note: readers tell its layout by it.
         {"Exif.Image.Make", "Exif.GPSInfo.GPSLatitude", "Exif.Photo.BodySerialNumber", "Exif.Image.Artist",
          "Exif.Photo.ExifVersion",
          "Exif.Image.Orientation", "Exif.Nikon3.", "Exif.Thumbnail.", "Xmp.aux.SerialNumber", "Xmp.exif.GPSLatitude"}},
    };
    return cases;
}

// With an empty selection every Gone and Stays string must be present. An absence in the exclusion
// test can then only come from the exclusion, not from a fixture that lacked the value.
TEST_F(MetadataGroups, APlainRestoreCarriesEveryValueTheCasesLookFor) {
    const std::string view = test::EveryReadersView(Restored("plain.jpg", {}));
    for (const TPlaceCase& c : PlaceCases()) {
        for (const std::string& gone : c.Gone) EXPECT_NE(view.find(gone), std::string::npos) << c.Name << ": " << gone;
        for (const std::string& stays : c.Stays)
            EXPECT_NE(view.find(stays), std::string::npos) << c.Name << ": " << stays;
    }
}

// For each case, a fresh edited copy is restored with only that group excluded and nothing kept.
// Gone strings must be absent, Stays strings present, and exiv2 must have nothing to complain
// about in the file left behind.
TEST_F(MetadataGroups, AnExcludedGroupIsAbsentFromEveryPlaceInEveryReadersView) {
    for (const TPlaceCase& c : PlaceCases()) {
        // Each case writes its own file name, so no case reads another case's output.
        const fs::path restored = Restored(std::string(c.Name) + ".jpg", {c.Excluded, 0});
        const std::string view = test::EveryReadersView(restored);
        for (const std::string& gone : c.Gone) EXPECT_EQ(view.find(gone), std::string::npos) << c.Name << ": " << gone;
        for (const std::string& stays : c.Stays)
            EXPECT_NE(view.find(stays), std::string::npos) << c.Name << ": " << stays;
        EXPECT_EQ(test::Exiv2Complaints(restored), std::vector<std::string>{}) << c.Name;
    }
}

// Excluding every group but GPS leaves only a fixed set of keys: the GPS ones, the pointers that
// reach them, the interoperability entries, and the tags on how the picture is shown (orientation,
// resolution, colour space, pixel size, Exif version). Any other key fails, and the failure names
// it.
TEST_F(MetadataGroups, OnlyOneGroupLeavesTheOthersOutButWhatThePictureNeedsToShow) {
    // The complement of mgGPS within AllMetadataGroups, with nothing kept.
    const fs::path restored = Restored("only-gps.jpg", {AllMetadataGroups & ~mgGPS, 0});
    std::vector<std::string> keys = test::Exiv2Keys(restored);
    // GPSLatitude must be there, so the loop below cannot pass on an empty key list.
    EXPECT_NE(std::find(keys.begin(), keys.end(), "Exif.GPSInfo.GPSLatitude"), keys.end());
    for (const std::string& key : keys) {
        const bool allowed = key.starts_with("Exif.GPSInfo.") || key == "Exif.Image.Orientation" ||
                             key == "Exif.Image.XResolution" || key == "Exif.Image.YResolution" ||
                             key == "Exif.Image.ResolutionUnit" || key == "Exif.Photo.ExifVersion" ||
                             key == "Exif.Photo.ColorSpace" || key == "Exif.Photo.PixelXDimension" ||
                             key == "Exif.Photo.PixelYDimension" || key.starts_with("Exif.Iop.") ||
                             key == "Exif.Image.ExifTag" || key == "Exif.Image.GPSTag" ||
                             key == "Exif.Photo.InteroperabilityTag";
        EXPECT_TRUE(allowed) << key;
    }
}

// The serial numbers and owner names inside makers' notes, blanked where they lie; the rest of the
// note reads as before.
TEST_F(MetadataGroups, AMakerNotesSerialAndOwnerAreBlankedLeavingItsOtherEntries) {
    // A corpus photo, the group to exclude, and the maker-note key and value that excluding it
    // must blank.
    struct TNoteCase {
        const char* Photo;
        TMetadataGroups Excluded;
        const char* Key;
        const char* Value;
    };
    const TNoteCase cases[] = {
        {"jpeg/Panasonic_DMC-FZ30.jpg", mgSerial, "Exif.Panasonic.InternalSerialNumber", "S010604030293"},
        {"jpeg/Canon_DIGITAL_IXUS_400.jpg", mgOwner, "Exif.Canon.OwnerName", "Jean-Pierre Grignon"},
    };
    for (const TNoteCase& c : cases) {
        // This reassigns source from the groups fixture to a corpus photo, so the Restored calls
        // below take their metadata from that photo.
        source = dir / fs::path(c.Photo).filename();
        fs::copy_file(test::Corpus(c.Photo), source, fs::copy_options::overwrite_existing);
        // The key up to and including its last dot, e.g. "Exif.Canon.OwnerName" gives
        // "Exif.Canon.", the prefix of every entry in that maker note.
        const std::string prefix = std::string(c.Key).substr(0, std::string(c.Key).rfind('.') + 1);
        // Every entry of the note except the blanked one, in exiv2's order, so the two restores
        // can be compared entry by entry.
        auto noteValues = [&](const fs::path& file) {
            std::vector<test::TReadValue> values;
            for (const test::TReadValue& value : test::Exiv2Values(file))
                if (value.key.starts_with(prefix) && value.key != c.Key) values.push_back(value);
            return values;
        };
        // Both restores come from the same source. The value must show in the plain one and
        // nowhere in the one with the group excluded.
        const fs::path plain = Restored("plain-" + source.filename().string(), {});
        const fs::path blanked = Restored("blanked-" + source.filename().string(), {c.Excluded, 0});
        EXPECT_NE(test::EveryReadersView(plain).find(c.Value), std::string::npos) << c.Photo;
        EXPECT_EQ(test::EveryReadersView(blanked).find(c.Value), std::string::npos) << c.Photo;
        const std::vector<test::TReadValue> before = noteValues(plain), after = noteValues(blanked);
        // ASSERT because the loop below indexes after with before's indices.
        ASSERT_EQ(after.size(), before.size()) << c.Photo;
        // More than five remaining entries, so that an emptied note cannot pass by comparing a few
        // entries with a few.
        EXPECT_GT(after.size(), 5u) << c.Photo;
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].key, before[i].key) << c.Photo;
            EXPECT_EQ(after[i].value, before[i].value) << c.Photo << " " << before[i].key;
        }
        // Compared with the plain restore's complaints rather than with none, so blanking must add
        // no complaint of its own.
        EXPECT_EQ(test::Exiv2Complaints(blanked), test::Exiv2Complaints(plain)) << c.Photo;
    }
}

// An editor's export of the source with keywords, a caption and an XMP packet of its own.
test::Bytes EditWithItsOwnMetadata(const fs::path& source, const fs::path& scratch) {
    // The export is written once into the scratch directory and read back as bytes, which Restored
    // writes to each destination.
    const fs::path edit = scratch / "editor.jpg";
    test::WriteEditorsExport(source, edit);
    return test::ReadFile(edit);
}

// Selection {0, Kept}: nothing is excluded and one group is taken from the destination. Present
// holds the editor's values of that group and the camera data restored around it; Absent holds the
// source's values of the kept group.
TEST_F(MetadataGroups, KeptGroupsAreTheDestinationsOwnWhileTheCameraDataIsRestored) {
    struct TKeepCase {
        const char* Name;
        TMetadataGroups Kept;
        std::vector<std::string> Present, Absent;
    };
    // For gps, thumbnail and owner the export has no values of its own, so keeping the group
    // leaves it empty. In the owner case FixtureKeyword stays because IPTC is not kept.
    const std::vector<TKeepCase> cases = {
        {"iptc",
         mgIPTC,
         {"editor-keyword", "Editor caption", "Exif.Image.Make", "Exif.GPSInfo.GPSLatitude", "Xmp.aux.SerialNumber"},
         {test::FixtureKeyword, "Iptc.Application2.Byline", "Xmp.iptc.Location", "Xmp.photoshop.City"}},
        {"xmp",
         mgXMP,
         {"editor-label", "Exif.Image.Make", "Exif.Photo.BodySerialNumber", test::FixtureKeyword},
         {"Xmp.aux.SerialNumber", "Xmp.exif.GPSLatitude", "Xmp.photoshop.Credit"}},
        // The edit has none of its own: kept, they end absent.
        {"gps", mgGPS, {"Exif.Image.Make", "Xmp.aux.SerialNumber"}, {"GPSLatitude"}},
        {"thumbnail", mgThumbnail, {"Exif.Image.Make"}, {"Exif.Thumbnail."}},
        {"owner",
         mgOwner,
         {test::FixtureKeyword, "Exif.Image.Make"},
         {test::FixtureArtist, test::FixtureByline, test::FixtureCopyright, test::FixtureOwner}},
    };
    // Made once and reused, so every case starts from identical destination bytes.
    const test::Bytes edit = EditWithItsOwnMetadata(source, dir.Path());
    for (const TKeepCase& c : cases) {
        const std::string view = test::EveryReadersView(Restored(std::string("kept-") + c.Name + ".jpg", {0, c.Kept}, edit));
        for (const std::string& present : c.Present)
            EXPECT_NE(view.find(present), std::string::npos) << c.Name << ": " << present;
        for (const std::string& absent : c.Absent)
            EXPECT_EQ(view.find(absent), std::string::npos) << c.Name << ": " << absent;
    }
}

// IPTC is both excluded and kept. Neither the editor's keyword nor the source's may remain, which
// shows that exclusion wins.
TEST_F(MetadataGroups, AGroupBothExcludedAndKeptIsExcluded) {
    const std::string view =
        test::EveryReadersView(Restored("both.jpg", {mgIPTC, mgIPTC}, EditWithItsOwnMetadata(source, dir.Path())));
    EXPECT_EQ(view.find("editor-keyword"), std::string::npos);
    EXPECT_EQ(view.find(test::FixtureKeyword), std::string::npos);
}

// The destination is an XMP sidecar with GPS, lens-serial and label values of its own. Excluding
// GPS and serial must remove the sidecar's own values of those groups as well as the source's,
// while its label and the source's Make and owner stay.
TEST_F(MetadataGroups, ASidecarLosesTheExcludedGroupsOwnValuesTooAndKeepsTheRest) {
    const fs::path sidecar = dir / "edit.xmp";
    TXMPPacket own;
    // A GPS property of the sidecar's own, so its removal can only come from the exclusion.
    own.UpdateProperty(xsExif, "GPSLongitude", "1,33.0E");
    own.UpdateProperty(xsExifAux, "LensSerialNumber", "OLD-LENS");
    own.UpdateProperty(xsXMPBasic, "Label", "sidecar-label");
    own.SaveToFile(sidecar.string());
    TRestoreOptions options;
    options.Selection.Excluded = mgGPS | mgSerial;
    const std::vector<std::string> destinations = {sidecar.string()};
    const std::vector<TRestoreResult> results = RestoreMetadata(source.string(), destinations, options);
    ASSERT_TRUE(results.at(0).Ok) << results.at(0).Error;
    const std::string view = test::EveryReadersView(sidecar);
    for (const std::string gone : {"GPSLongitude", "GPSLatitude", "OLD-LENS", test::FixtureBodySerial})
        EXPECT_EQ(view.find(gone), std::string::npos) << gone;
    for (const std::string stays : {"sidecar-label", "Xmp.tiff.Make", test::FixtureOwner})
        EXPECT_NE(view.find(stays), std::string::npos) << stays;
}

// WriteMetadata with DryRun must report what it would remove, in Changes, yet leave the target
// byte for byte as it was.
TEST_F(MetadataGroups, ADryRunListsTheRemovalsAndWritesNothing) {
    const fs::path target = dir / "target.jpg";
    // The target is the fixture itself, so it holds GPS, XMP and a thumbnail for the dry run to
    // list as removals.
    fs::copy_file(source, target);
    const test::Bytes before = test::ReadFile(target);
    TRestoreOptions options;
    options.DryRun = true;
    options.Selection.Excluded = mgGPS | mgXMP | mgThumbnail;
    const std::vector<std::string> targets = {target.string()};
    const std::vector<TRestoreResult> results = WriteMetadata(source.string(), targets, options);
    ASSERT_TRUE(results.at(0).Ok) << results.at(0).Error;
    // ASSERT before the dereference on the next line.
    ASSERT_TRUE(results.at(0).Changes);
    const TMetadataChanges& changes = *results.at(0).Changes;
    // Matched by suffix, so the removal passes whatever prefix the removed name is listed under.
    EXPECT_NE(std::find_if(changes.Removed.begin(), changes.Removed.end(),
                           [](const std::string& name) { return name.ends_with(".GPSLatitude"); }),
              changes.Removed.end());
    EXPECT_EQ(changes.XMP, TPartChange::Removed);
    EXPECT_EQ(changes.Thumbnail, TPartChange::Removed);
    EXPECT_EQ(test::ReadFile(target), before);
}

// The source carries XMP text that does not parse, and GPS is excluded. The destination must fail
// with an error naming the packet and keep its bytes unchanged.
TEST_F(MetadataGroups, AnUnreadablePacketFailsTheDestinationThatAGroupMustLeave) {
    // The photo with an XMP segment whose text is no XML.
    const fs::path broken = dir / "broken.jpg";
    const test::Bytes photo = test::ReadFile(test::Corpus("jpeg/DSCN0010.jpg"));
    // The APP1 segment goes after the first two bytes, the SOI marker, so it comes before every
    // segment of the corpus photo.
    test::WriteFile(broken, test::Concat({test::Bytes(photo.begin(), photo.begin() + 2),
                                          test::Segment(0xE1, test::XMPPayload("<x:xmpmeta <<<")),
                                          test::Bytes(photo.begin() + 2, photo.end())}));
    const fs::path target = dir / "target.jpg";
    // The target is an editor-like copy; its bytes are saved to show that the failed restore wrote
    // nothing.
    test::WriteFile(target, test::EditedCopy(source));
    const test::Bytes before = test::ReadFile(target);
    TRestoreOptions options;
    options.Selection.Excluded = mgGPS;
    const std::vector<std::string> targets = {target.string()};
    const std::vector<TRestoreResult> results = RestoreMetadata(broken.string(), targets, options);
    EXPECT_FALSE(results.at(0).Ok);
    EXPECT_NE(results.at(0).Error.find("XMP packet cannot be read"), std::string::npos) << results.at(0).Error;
    EXPECT_EQ(test::ReadFile(target), before);
}

}  // namespace
}  // namespace lumivo
