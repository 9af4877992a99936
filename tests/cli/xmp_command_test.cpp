// Runs lumivo-cli xmp as a script would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exif/base/jpeg_header_parser.h"
#include "support/cli_runner.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

// The packet text of a picture's first XMP segment, without its signature.
std::string PacketOf(const std::filesystem::path& file) {
    // Only APP1 segments (marker 0xE1) are scanned. The first one that passes IsXMPBlock(true)
    // gives the packet, and a picture with none gives an empty string, which the tests take to
    // mean it has no packet.
    auto stream = test::StreamOf(test::ReadFile(file));
    for (const auto& segment : ScanJPEGSegments(*stream, {0xE1})) {
        if (segment->IsXMPBlock(true)) {
            const char* p = reinterpret_cast<const char*>(segment->Data().Memory());
            // The first 29 bytes of the segment's data are the signature and are dropped. The rest
            // is copied as it is, NUL bytes included.
            return std::string(p + 29, static_cast<size_t>(segment->Data().Size() - 29));
        }
    }
    return {};
}

TEST(XmpCommand, WritesCorpusPacketsBackUnchangedAndRegeneratesTheSameModel) {
    int packets = 0;
    for (const auto& file : test::CorpusJpegs()) {
        SCOPED_TRACE(file.filename().string());
        std::string original = PacketOf(file);
        auto plain = test::RunCli({"xmp", file.string()});
        EXPECT_EQ(plain.status, 0);
        // A picture without a packet must still succeed and print nothing.
        if (original.empty()) {
            EXPECT_EQ(plain.out, "");
            continue;
        }
        ++packets;
        // The command is expected to print NUL bytes as spaces and to end with one space. A packet
        // ending in "</x:xmpmeta>" must print as "</x:xmpmeta> ", while one already ending in a
        // space prints unchanged.
        std::replace(original.begin(), original.end(), '\0', ' ');
        EXPECT_EQ(plain.out, original.back() == ' ' ? original : original + " ");

        test::TScratchDir dir;
        auto regenerated = test::RunCli({"xmp", "--regenerate", file.string()});
        ASSERT_EQ(regenerated.status, 0);
        test::WriteFile(dir / "regenerated.xmp", test::BytesOf(regenerated.out));
        // xmllint --noout exits nonzero on text that is not well-formed XML, so status 0 means the
        // regenerated packet parses.
        EXPECT_EQ(test::RunCommand("xmllint --noout " + test::ShellQuote((dir / "regenerated.xmp").string()))
                      .status,
                  0)
            << "not well-formed";
        auto model = test::RunCli({"xmp", "--json", file.string()});
        auto reread = test::RunCli({"xmp", "--json", (dir / "regenerated.xmp").string()});
        // The picture's own packet and the regenerated file are both read back into the model.
        // Equal schemas mean regeneration kept every value, and the non-empty check stops two
        // empty models from passing.
        auto a = nlohmann::json::parse(model.out), b = nlohmann::json::parse(reread.out);
        EXPECT_EQ(a["schemas"], b["schemas"]);
        EXPECT_FALSE(a["schemas"].empty());
    }
    // At least five corpus pictures must carry a packet, so the checks above are not skipped for
    // all of them.
    EXPECT_GE(packets, 5);
}

TEST(XmpCommand, DescribesTheModelAsJSONAndAsATree) {
    test::TScratchDir dir;
    test::WriteFile(
        dir / "p.xmp",
        test::BytesOf(
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\"><dc:title><rdf:Alt>"
            "<rdf:li xml:lang=\"x-default\">Hi</rdf:li></rdf:Alt></dc:title><dc:subject><rdf:Bag>"
            "<rdf:li>a</rdf:li></rdf:Bag></dc:subject></rdf:Description></rdf:RDF>"));
    auto json = test::RunCli({"xmp", "--json", (dir / "p.xmp").string()});
    ASSERT_EQ(json.status, 0);
    auto parsed = nlohmann::json::parse(json.out);
    nlohmann::json expected = R"({"uri": "http://purl.org/dc/elements/1.1/", "prefix": "dc", "properties": [
        {"name": "format", "kind": "simple", "value": "image/jpeg"},
        {"name": "title", "kind": "alt", "items": [{"name": "x-default", "kind": "simple", "value": "Hi"}]},
        {"name": "subject", "kind": "bag", "items": [{"name": "", "kind": "simple", "value": "a"}]}]})"_json;
    // The packet holds one schema, so the list has exactly that one entry. A Bag item has an empty
    // name, and an Alt item is named by its language.
    EXPECT_EQ(parsed["schemas"], nlohmann::json::array({expected}));
    EXPECT_TRUE(parsed["error"].is_null());
    auto tree = test::RunCli({"xmp", "--tree", (dir / "p.xmp").string()});
    // Each level indents two spaces. The schema line gives prefix and URI, and a property gives
    // prefix:name, kind and value. An Alt item shows its language and a Bag item its 1-based
    // position in brackets.
    EXPECT_EQ(tree.out,
              "dc http://purl.org/dc/elements/1.1/\n"
              "  dc:format simple image/jpeg\n"
              "  dc:title alt\n"
              "    x-default simple Hi\n"
              "  dc:subject bag\n"
              "    [1] simple a\n");
}

TEST(XmpCommand, PacketsFromBareTextWithFieldsInNoNamespaceComeOutNamespaceWellFormed) {
    test::TScratchDir dir;
    test::WriteFile(
        dir / "bare.xmp",
        test::BytesOf("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:s rdf:parseType=\"Resource\">"
                      "<plain>v</plain><dc:q>w</dc:q></dc:s><dc:t plain=\"a\"/></rdf:Description>"
                      "</rdf:RDF></x:xmpmeta>"));
    // This model is the reference that both printed forms must read back to. Here <plain> and the
    // attribute plain="a" are fields in no namespace.
    auto model = test::RunCli({"xmp", "--json", (dir / "bare.xmp").string()});
    ASSERT_EQ(model.status, 0);
    // The text as kept, and as generated from the model.
    for (bool regenerate : {false, true}) {
        SCOPED_TRACE(regenerate ? "regenerated" : "kept");
        std::vector<std::string> args = {"xmp", (dir / "bare.xmp").string()};
        if (regenerate) args.insert(args.begin() + 1, "--regenerate");
        auto printed = test::RunCli(args);
        ASSERT_EQ(printed.status, 0);
        // Kept as read, as it starts as a packet does; generated inside xpacket instructions.
        EXPECT_EQ(printed.out.rfind(regenerate ? "<?xpacket " : "<x:xmpmeta ", 0), 0u) << printed.out;
        test::WriteFile(dir / "out.xmp", test::BytesOf(printed.out));
        // xmllint reports namespace errors without failing; its messages are the verdict.
        auto lint = test::RunCommand("{ xmllint --noout " + test::ShellQuote((dir / "out.xmp").string()) +
                                     " 2>&1; }");
        EXPECT_EQ(lint.status, 0);
        EXPECT_EQ(lint.out, "");
        auto reread = test::RunCli({"xmp", "--json", (dir / "out.xmp").string()});
        EXPECT_EQ(nlohmann::json::parse(reread.out)["schemas"], nlohmann::json::parse(model.out)["schemas"]);
    }
}

TEST(XmpCommand, ReportsInvalidPacketsAndUsage) {
    test::TScratchDir dir;
    // The packet is cut off inside its root element.
    test::WriteFile(dir / "bad.xmp", test::BytesOf("<?xpacket begin=\"\"?><x:xmpmeta"));
    auto bad = test::RunCli({"xmp", (dir / "bad.xmp").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    auto badJson = test::RunCli({"xmp", "--json", (dir / "bad.xmp").string()});
    EXPECT_EQ(badJson.status, 1);
    // With --json the fault still comes out as a JSON object, whose error field names it.
    EXPECT_EQ(nlohmann::json::parse(badJson.out)["error"], "XMP packet is not valid");
    // A picture without a packet is no fault: status 0 and an empty schema list.
    auto none = test::RunCli({"xmp", "--json", (test::CorpusDir() / "jpeg" / "Canon_40D.jpg").string()});
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(nlohmann::json::parse(none.out)["schemas"].empty());
    // Contradictory options and a missing file argument give status 2, apart from the status 1 of
    // an invalid packet.
    EXPECT_EQ(test::RunCli({"xmp", "--tree", "--json", "x"}).status, 2);
    EXPECT_EQ(test::RunCli({"xmp"}).status, 2);
}

}  // namespace
}  // namespace lumivo
