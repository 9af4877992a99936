/*
 * Reads a HEIF file's top-level boxes and its meta box into a THEIFLayout. ReadHEIFLayout scans
 * the top level, refusing picture sequences and any count of meta boxes but one. It then keeps the
 * meta box's version and flags and goes through its children: hdlr, pitm, iinf and iloc must each
 * appear exactly once, iref at most once, iprp supplies properties and associations, and the types
 * in KeptMetaBoxes pass untouched. Every child is also stored whole in MetaChildren, in file
 * order. All helpers share one TIsoBoxWalker and cap each read at MaxHEIFMetaBytes.
 */
#include "exif/formats/heif_layout.h"

#include <string_view>

#include "exif/platform/format.h"

namespace lumivo {

namespace {

// The version byte and three flag bytes that open a full box; in meta and iref the child boxes
// begin after them.
constexpr int64_t FullBoxHead = 4;

// Boxes a picture's meta box may hold besides those read here; they hold no file offsets, so
// they are kept as they are.
constexpr std::string_view KeptMetaBoxes[] = {"dinf", "idat", "grpl", "ipro", "xml ", "bxml", "free", "skip"};

// Moving the content start back to the box's start makes the read include the size and type
// header, so the bytes can be written back as they were.
std::vector<uint8_t> WholeBox(TIsoBoxWalker& walker, const TIsoBox& box) {
    TIsoBox whole = box;
    whole.ContentStart = box.Start;
    return walker.ReadContent(whole, MaxHEIFMetaBytes);
}

// The boxes that follow a full box's head (and anything else before them) within box.
std::vector<TIsoBox> ChildrenPast(TIsoBoxWalker& walker, const TIsoBox& box, int64_t head) {
    // A content shorter than the head cannot even hold the version and flags, so no children can
    // follow.
    if (box.ContentSize() < head) HEIFDamaged(Format("box %s is cut short", {BoxTypeText(box.Type)}));
    TIsoBox inner = box;
    inner.ContentStart += head;
    return walker.Children(&inner);
}

// ReadHEIFItemInfoHeader reports in head how many content bytes precede the first infe, and the
// children are walked from there. Each infe is read whole, with its content offset being its
// header length (8 for a 32-bit size).
void ReadItemInfos(TIsoBoxWalker& walker, const TIsoBox& iinf, THEIFLayout& layout) {
    int64_t head = 0;
    layout.Infos = ReadHEIFItemInfoHeader(walker.ReadContent(iinf, MaxHEIFMetaBytes), head);
    for (const TIsoBox& entry : ChildrenPast(walker, iinf, head)) {
        // Any other child is refused rather than skipped.
        if (!entry.Is("infe")) HEIFUnsupported("a " + BoxTypeText(entry.Type) + " box in the iinf box");
        layout.Infos.Items.push_back(
            ReadHEIFItemInfoEntry(WholeBox(walker, entry), entry.ContentStart - entry.Start));
    }
}

void ReadReferences(TIsoBoxWalker& walker, const TIsoBox& iref, THEIFLayout& layout) {
    THEIFReferences references;
    const std::vector<uint8_t> content = walker.ReadContent(iref, MaxHEIFMetaBytes);
    references.Version = ReadHEIFReferencesVersion(content, references.Flags);
    for (const TIsoBox& entry : ChildrenPast(walker, iref, FullBoxHead))
        references.References.push_back(
            ReadHEIFReference(entry.Type, walker.ReadContent(entry, MaxHEIFMetaBytes), references.Version));
    // Setting the optional only here lets the caller's check reject a second iref.
    layout.References = std::move(references);
}

void ReadProperties(TIsoBoxWalker& walker, const TIsoBox& iprp, THEIFLayout& layout) {
    // Only ipco and ipma are read; entries from several ipma boxes are appended in order.
    for (const TIsoBox& box : walker.Children(&iprp)) {
        if (box.Is("ipco")) {
            if (!layout.Properties.empty()) HEIFUnsupported("more than one ipco box");
            // Positions only, not bytes; association indexes count from 1 into this list.
            layout.Properties = walker.Children(&box);
        } else if (box.Is("ipma")) {
            for (THEIFAssociations& entry : ReadHEIFAssociations(walker.ReadContent(box, MaxHEIFMetaBytes)))
                layout.Associations.push_back(std::move(entry));
        }
    }
}

}  // namespace

THEIFLayout ReadHEIFLayout(TStream& stream, TIsoBoxWalker& walker) {
    THEIFLayout layout;
    layout.Top = walker.Children(nullptr);
    if (layout.Top.empty() || !layout.Top.front().Is("ftyp")) HEIFDamaged("it does not start with an ftyp box");
    bool metaFound = false;
    // The scan goes on after the meta box is found, so a later moov, moof or second meta is still
    // caught.
    for (size_t i = 0; i < layout.Top.size(); ++i) {
        const TIsoBox& box = layout.Top[i];
        if (box.Is("moov") || box.Is("moof")) HEIFUnsupported("a " + BoxTypeText(box.Type) + " box (a picture sequence)");
        if (!box.Is("meta")) continue;
        if (metaFound) HEIFUnsupported("more than one meta box");
        metaFound = true;
        layout.MetaIndex = i;
    }
    if (!metaFound) HEIFUnsupported("no meta box among the file's own boxes");

    const TIsoBox& meta = layout.Top[layout.MetaIndex];
    if (meta.ContentSize() < FullBoxHead) HEIFDamaged("the meta box is cut short");
    if (meta.ContentSize() > MaxHEIFMetaBytes)
        HEIFUnsupported(Format("a meta box of %d bytes", {meta.ContentSize()}));
    // The head is read straight from the stream because the walker yields only the children past
    // it.
    stream.SetPosition(meta.ContentStart);
    stream.ReadBuffer(layout.MetaHead, FullBoxHead);
    if (layout.MetaHead[0] != 0) HEIFUnsupported(Format("meta box version %u", {layout.MetaHead[0]}));

    bool handlerFound = false, primaryFound = false, infosFound = false, locationsFound = false;
    auto once = [](bool& found, const TIsoBox& box) {
        if (found) HEIFUnsupported("more than one " + BoxTypeText(box.Type) + " box");
        found = true;
    };
    for (const TIsoBox& box : ChildrenPast(walker, meta, FullBoxHead)) {
        if (box.Is("hdlr")) {
            once(handlerFound, box);
            TFourCC handler;
            // Its version is ignored; only the handler type decides.
            HEIFHandlerVersionAndType(walker.ReadContent(box, MaxHEIFMetaBytes), handler);
            if (handler != FourCC("pict")) HEIFUnsupported("a meta box of handler " + BoxTypeText(handler));
        } else if (box.Is("pitm")) {
            once(primaryFound, box);
            layout.Primary = ReadHEIFPrimaryItem(walker.ReadContent(box, MaxHEIFMetaBytes));
        } else if (box.Is("iinf")) {
            once(infosFound, box);
            ReadItemInfos(walker, box, layout);
        } else if (box.Is("iloc")) {
            once(locationsFound, box);
            layout.Locations = ReadHEIFLocations(walker.ReadContent(box, MaxHEIFMetaBytes));
        } else if (box.Is("iref")) {
            if (layout.References) HEIFUnsupported("more than one iref box");
            ReadReferences(walker, box, layout);
        } else if (box.Is("iprp")) {
            ReadProperties(walker, box, layout);
        } else {
            bool known = false;
            for (std::string_view type : KeptMetaBoxes) known = known || box.Is(type);
            if (!known) HEIFUnsupported("a " + BoxTypeText(box.Type) + " box in the meta box");
        }
        // Parsed boxes are stored too, so the meta box can be rebuilt child by child in the
        // original order.
        layout.MetaChildren.push_back({box, WholeBox(walker, box)});
    }
    // A missing required box counts as damage, whereas a duplicate counts as unsupported.
    if (!handlerFound) HEIFDamaged("the meta box has no hdlr box");
    if (!primaryFound) HEIFDamaged("the meta box has no pitm box");
    if (!infosFound) HEIFDamaged("the meta box has no iinf box");
    if (!locationsFound) HEIFDamaged("the meta box has no iloc box");
    return layout;
}

}  // namespace lumivo
