/*
 * Checks how TXMPPacket update calls create, overwrite or remove XMP properties, and how the
 * packet's update policy decides which of these happens. Values are trimmed, and an empty value
 * removes the property. TIFF names with a lowercase first letter are followed but never created.
 * Text and lists become bag or seq arrays, and sub-property updates turn an array into a
 * structure. The date tests switch the process time zone through TZone to check the offset that
 * FormatXMPDateTime writes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

#include "exif/base/exif_exceptions.h"
#include "exif/xmp/xmp_packet.h"

namespace lumivo {
namespace {

// Returns null when either the schema or the property is absent, so a test can check for absence
// before any schema exists.
TXMPProperty* Find(TXMPPacket& packet, TXMPKnownNamespace kind, const std::string& name) {
    TXMPSchema* schema = packet.FindSchema(kind);
    return schema != nullptr ? schema->FindProperty(name) : nullptr;
}

TEST(XMPUpdates, ThePolicyDecidesWhatIsCreated) {
    TXMPPacket packet;
    // Under xwUpdateIfExists a missing property is not created, and neither is its schema, so the
    // packet stays empty.
    packet.SetUpdatePolicy(xwUpdateIfExists);
    packet.UpdateProperty(xsExif, "ExposureTime", "1/125");
    EXPECT_TRUE(packet.Empty());
    packet.SetUpdatePolicy(xwAlwaysUpdate);
    packet.UpdateProperty(xsExif, "ExposureTime", "1/125");
    ASSERT_NE(Find(packet, xsExif, "ExposureTime"), nullptr);
    EXPECT_EQ(packet.FindSchema(xsExif)->NamespaceInfo().Prefix(), "exif");
    // ExposureTime now exists, so 1/60 overwrites it; FNumber does not exist, so it is skipped.
    packet.SetUpdatePolicy(xwUpdateIfExists);
    packet.UpdateProperty(xsExif, "ExposureTime", "1/60");
    EXPECT_EQ(Find(packet, xsExif, "ExposureTime")->ReadValue(""), "1/60");
    packet.UpdateProperty(xsExif, "FNumber", "28/10");
    EXPECT_EQ(Find(packet, xsExif, "FNumber"), nullptr);
    // xwRemove deletes the property whatever value is passed, and never creates one.
    packet.SetUpdatePolicy(xwRemove);
    packet.UpdateProperty(xsExif, "ExposureTime", "1/30");
    EXPECT_EQ(Find(packet, xsExif, "ExposureTime"), nullptr);
    packet.UpdateProperty(xsExif, "New", "x");
    EXPECT_EQ(Find(packet, xsExif, "New"), nullptr);
}

TEST(XMPUpdates, EmptyValuesRemoveAndTrailingBlanksGo) {
    TXMPPacket packet;
    // Trailing space, tab, CR and LF are trimmed: "text \t\r\n" is stored as "text".
    packet.UpdateProperty(xsExif, "UserComment", "text \t\r\n");
    EXPECT_EQ(Find(packet, xsExif, "UserComment")->ReadValue(""), "text");
    packet.UpdateProperty(xsExif, "UserComment", "");
    EXPECT_EQ(Find(packet, xsExif, "UserComment"), nullptr);
    // Unlike "", an all-blank value leaves a property, and reading it falls back to the given
    // default.
    packet.UpdateProperty(xsExif, "Blank", "   ");
    EXPECT_EQ(Find(packet, xsExif, "Blank")->ReadValue("none"), "none");
    // The integer overload stores decimal text.
    packet.UpdateProperty(xsExif, "Count", int32_t{12});
    EXPECT_EQ(Find(packet, xsExif, "Count")->ReadValue(""), "12");
}

TEST(XMPUpdates, TiffNamesInLowerCaseFollowButAreNeverCreated) {
    TXMPPacket packet;
    // This creates "Make" and its schema, which the next lines rely on, but no lowercase "make".
    packet.UpdateProperty(xsTIFF, "Make", "Canon");
    EXPECT_EQ(Find(packet, xsTIFF, "make"), nullptr);
    packet.FindSchema(xsTIFF)->AddProperty("make")->WriteValue("old");
    // Once "make" exists, an update through "Make" writes into it.
    packet.UpdateProperty(xsTIFF, "Make", "Nikon");
    EXPECT_EQ(Find(packet, xsTIFF, "make")->ReadValue(""), "Nikon");
    // Passing the lowercase name does not change what "Make" reads.
    packet.UpdateProperty(xsTIFF, "make", "Pentax");
    EXPECT_EQ(Find(packet, xsTIFF, "Make")->ReadValue(""), "Nikon");
    // An empty value also removes the lowercase property.
    packet.UpdateProperty(xsTIFF, "Make", "");
    EXPECT_EQ(Find(packet, xsTIFF, "make"), nullptr);
}

TEST(XMPUpdates, ArraysFromTextOrFromLists) {
    TXMPPacket packet;
    // Text is split at commas and semicolons, so "a,b;c" gives three items.
    packet.UpdateBagProperty(xsDublinCore, "subject", "a,b;c");
    EXPECT_EQ(Find(packet, xsDublinCore, "subject")->SubPropertyCount(), 3);
    // List items are kept as given, with no splitting or trimming.
    packet.UpdateSeqProperty(xsDublinCore, "creator", std::vector<std::string>{"x, y", " z "});
    TXMPProperty* creator = Find(packet, xsDublinCore, "creator");
    EXPECT_EQ(creator->Kind(), xpSeqArray);
    EXPECT_EQ(creator->GetSubProperty(0)->ReadValue(""), "x, y");
    EXPECT_EQ(creator->GetSubProperty(1)->ReadValue(""), " z ");
    TXMPProperty* title = packet.FindSchema(xsDublinCore)->AddProperty("title");
    title->SetKind(xpAltArray);
    title->WriteValue("t");
    // A bag update changes the existing alt array's kind, and reading it joins the items with
    // commas: "1,2".
    packet.UpdateBagProperty(xsDublinCore, "title", std::vector<std::string>{"1", "2"});
    EXPECT_EQ(Find(packet, xsDublinCore, "title")->Kind(), xpBagArray);
    EXPECT_EQ(Find(packet, xsDublinCore, "title")->ReadValue(""), "1,2");
    // An empty list removes the property.
    packet.UpdateBagProperty(xsDublinCore, "title", std::vector<std::string>{});
    EXPECT_EQ(Find(packet, xsDublinCore, "title"), nullptr);
}

TEST(XMPUpdates, SubPropertyUpdatesTurnArraysIntoStructures) {
    TXMPPacket packet;
    packet.UpdateBagProperty(xsExif, "Flash", "x,y");
    TXMPProperty* flash = Find(packet, xsExif, "Flash");
    // A named field on a bag makes it a structure. The items x and y become SubProp0 and SubProp1,
    // so with Fired there are 3, and true reads "True".
    flash->UpdateSubProperty("Fired", true);
    EXPECT_EQ(flash->Kind(), xpStructure);
    ASSERT_EQ(flash->SubPropertyCount(), 3);
    EXPECT_EQ(flash->GetSubProperty(0)->Name(), "SubProp0");
    EXPECT_EQ(flash->GetSubProperty(1)->Name(), "SubProp1");
    EXPECT_EQ(flash->FindSubProperty("Fired")->ReadValue(""), "True");
    flash->UpdateSubProperty("Mode", int32_t{2});
    EXPECT_EQ(flash->FindSubProperty("Mode")->ReadValue(""), "2");
    // An empty value removes just that sub-property.
    flash->UpdateSubProperty("Mode", "");
    EXPECT_EQ(flash->FindSubProperty("Mode"), nullptr);
    // An empty sub-property name throws.
    EXPECT_THROW(flash->UpdateSubProperty("", "x"), EInvalidXMPOperation);
    // The packet's policy also governs sub-property updates on its properties.
    packet.SetUpdatePolicy(xwUpdateIfExists);
    flash->UpdateSubProperty("Other", "x");
    EXPECT_EQ(flash->FindSubProperty("Other"), nullptr);
    // Giving the structure kind together with a plain value throws.
    EXPECT_THROW(packet.UpdateProperty(xsExif, "Flash", xpStructure, "v"), EInvalidXMPOperation);
}

TEST(XMPUpdates, RemovingFromALoadedPacketDropsItsText) {
    TXMPPacket packet;
    packet.SetRawXML(
        "<?xpacket begin=\"\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"a\" dc:source=\"b\"/>"
        "</rdf:RDF>");
    std::string before = packet.RawXML();
    // After a removal, RawXML is rebuilt without the removed attribute.
    packet.RemoveProperty(xsDublinCore, "source");
    std::string after = packet.RawXML();
    EXPECT_NE(before, after);
    EXPECT_EQ(after.find("dc:source"), std::string::npos);
    packet.RemoveProperties(xsExif, {"nothing"});  // a missing schema is no error
}

// Sets the local time zone for one test.
class TZone {
public:
    // Records whether TZ was set at all, so the destructor can unset it instead of setting it to
    // an empty value.
    explicit TZone(const char* zone) {
        const char* old = std::getenv("TZ");
        FHad = old != nullptr;
        if (FHad) FOld = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TZone() {
        if (FHad) {
            ::setenv("TZ", FOld.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    bool FHad = false;
    std::string FOld;
};

TEST(XMPDateTime, FormatsWithTheZoneOffsetOfThatDate) {
    TDateTime summer = EncodeDateTime({2013, 5, 1, 14, 3, 27, 0});
    TDateTime winter = EncodeDateTime({2013, 1, 15, 8, 0, 0, 250});
    // Without the zone flag no offset is appended.
    EXPECT_EQ(FormatXMPDateTime(summer, false), "2013-05-01T14:03:27.000");
    {
        TZone zone("EST5");
        EXPECT_EQ(FormatXMPDateTime(summer, true), "2013-05-01T14:03:27.000-05:00");
    }
    {
        // Under this rule May falls in summer time (+02:00) and January does not (+01:00), so the
        // offset comes from the formatted date.
        TZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(FormatXMPDateTime(summer, true), "2013-05-01T14:03:27.000+02:00");
        EXPECT_EQ(FormatXMPDateTime(winter, true), "2013-01-15T08:00:00.250+01:00");
    }
    {
        // POSIX TZ signs are inverted: "IST-5:30" is written as +05:30.
        TZone zone("IST-5:30");
        EXPECT_EQ(FormatXMPDateTime(winter, true), "2013-01-15T08:00:00.250+05:30");
    }
    {
        // A zero offset is written as +00:00.
        TZone zone("UTC0");
        EXPECT_EQ(FormatXMPDateTime(winter, true), "2013-01-15T08:00:00.250+00:00");
    }
}

TEST(XMPDateTime, UpdatesWriteOrRemoveTheDate) {
    TXMPPacket packet;
    // A date-only value is written as midnight.
    packet.UpdateDateTimeProperty(xsXMPBasic, "CreateDate", TDateTimeTagValue(EncodeDate(2013, 5, 1)), false);
    EXPECT_EQ(Find(packet, xsXMPBasic, "CreateDate")->ReadValue(""), "2013-05-01T00:00:00.000");
    // A missing or invalid value removes the property.
    packet.UpdateDateTimeProperty(xsXMPBasic, "CreateDate", TDateTimeTagValue::CreateMissingOrInvalid(),
                                  false);
    EXPECT_EQ(Find(packet, xsXMPBasic, "CreateDate"), nullptr);
}

}  // namespace
}  // namespace lumivo
