// Laying out the rewritten directories, their values and the image data afresh, and writing them
// at their new places: the rebuild of a whole TIFF structure.
#include <algorithm>
#include <cstring>
#include <limits>

#include "exif/base/exif_exceptions.h"
#include "exif/platform/memory_stream.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_rewrite_context.h"
#include "exif/tiff/tiff_rewriter.h"

namespace lumivo {

namespace {

void EmitTiffHeader(TStream& stream, TEndianness endianness, uint32_t firstIFDOffset) {
    const uint8_t mark = endianness == BigEndian ? 'M' : 'I';
    const uint8_t bytes[2] = {mark, mark};
    stream.WriteBuffer(bytes, 2);
    WriteWord(stream, 42, endianness);
    WriteUInt32(stream, firstIFDOffset, endianness);
}

}  // namespace

class TTiffRebuild {
public:
    TTiffRebuild(TTiffRewriteContext& context, TEndianness endianness)
        : FContext(context), FEndianness(endianness) {}

    // Keeps the Exif sub-directory's maker note at the offset its inner offsets were made for (where
    // it lies, less the offset schema's shift when there is one), since they may be absolute.
    void PinMakerNote(TTiffDirectoryRewriter& first, int64_t sourceSize) {
        auto* pointer =
            dynamic_cast<TTiffDirectoryRewriter::TTiffSubDirToWrite*>(first.FindTag(ttExifOffset));
        if (pointer == nullptr) return;
        TTiffDirectoryRewriter& exif = pointer->Directory();
        TTiffDirectoryRewriter::TTagToWrite* note = exif.FindTag(ttMakerNote);
        if (note == nullptr || note->DataType() != tdUndefined || note->ElementCount() <= 4 ||
            note->OldDataOffset() <= 7)
            return;
        const int64_t count = note->ElementCount();
        // Where the note lies now, and where its inner offsets were made for: the offset schema is
        // the note's shift from there (new minus old), as the loader applies it.
        const int64_t current = note->OldDataOffset();
        int64_t original = current;
        TTiffDirectoryRewriter::TTagToWrite* schema = exif.FindTag(ttOffsetSchema);
        int32_t shift = 0;
        if (schema != nullptr && schema->DataType() == tdSLong && schema->ElementCount() == 1 &&
            ReadInt32(*schema, shift) && current - shift >= 8 && current - shift <= 4294967280)
            original = current - shift;
        // Written where its offsets were made for, the note needs no schema; where it lies now, it
        // keeps the one it has. A note brought from another, larger file would only stretch this
        // one with zeros up to either place; it goes with the other data instead, and says how far
        // it moved.
        auto fits = [&](int64_t at) { return at + count <= std::min<int64_t>(sourceSize, 0xFFFFFFFF); };
        int64_t start;
        if (fits(original)) {
            start = original;
            if (original != current) exif.RemoveTag(ttOffsetSchema);
        } else if (original != current && fits(current)) {
            start = current;
        } else {
            exif.RemoveTag(ttOffsetSchema);
            bool found;
            size_t index = exif.IndexOfTagToWrite(ttOffsetSchema, found);
            exif.FTagsToWrite.insert(exif.FTagsToWrite.begin() + static_cast<std::ptrdiff_t>(index),
                                     std::make_unique<TTiffDirectoryRewriter::TOffsetSchemaToWrite>(
                                         exif, *note, static_cast<uint32_t>(original)));
            return;
        }
        int64_t end = start + count;
        note->SetNewDataOffset(static_cast<uint32_t>(start));
        FPinned = note;
        FPinnedStart = static_cast<uint32_t>(start);
        FPinnedEnd = static_cast<uint32_t>(end);
    }

    void LayOut(TTiffDirectoryRewriter& rewriter) {
        size_t count = rewriter.FTagsToWrite.size();
        if (count > 65535) throw EInvalidTiffData(STiffRewriteTooLarge);
        rewriter.FNewIFDOffset = Allocate(12 * static_cast<uint64_t>(count) + 6);
        for (size_t i = 0; i < count; ++i) {
            auto& tag = *rewriter.FTagsToWrite[i];
            if (&tag == FPinned) continue;
            if (tag.DataSize() <= 4) {
                tag.SetNewDataOffset(static_cast<uint32_t>(rewriter.FNewIFDOffset + 10 + 12 * i));
            } else {
                tag.SetNewDataOffset(Allocate(static_cast<uint64_t>(tag.DataSize())));
            }
            if (auto* sub = dynamic_cast<TTiffDirectoryRewriter::TTiffSubDirToWrite*>(&tag))
                for (const auto& directory : sub->Directories()) LayOut(*directory);
        }
        for (auto& item : rewriter.FImageInfo) item.NewOffset = Allocate(item.ByteCount);
        if (rewriter.FImageDataDropped) FImageDataDropped = true;
    }

    // Where the output ends; the stretch before a maker note no allocation reached is a gap.
    uint32_t Finish() {
        if (FPinned != nullptr && !FPinnedPassed) {
            if (FNextPos < FPinnedStart) FGaps.emplace_back(FNextPos, FPinnedStart);
            return std::max(FNextPos, FPinnedEnd);
        }
        return FNextPos;
    }

    void Emit(TTiffDirectoryRewriter& rewriter, TStream& output, int64_t base, uint32_t nextIFDOffset) {
        TMemoryStream directory;
        WriteWord(directory, static_cast<uint16_t>(rewriter.FTagsToWrite.size()), FEndianness);
        for (const auto& tag : rewriter.FTagsToWrite) {
            WriteWord(directory, tag->ID(), FEndianness);
            WriteWord(directory, tag->DataType(), FEndianness);
            WriteUInt32(directory, static_cast<uint32_t>(tag->ElementCount()), FEndianness);
            if (tag->DataSize() > 4) {
                WriteUInt32(directory, tag->NewDataOffset(), FEndianness);
            } else {
                int64_t at = directory.Position();
                tag->WriteData(directory, FEndianness);
                int64_t written = directory.Position() - at;
                // The value field is exactly four bytes, whatever the tag wrote.
                if (written < 4) WriteZeros(directory, 4 - written);
                directory.SetPosition(at + 4);
                directory.SetSize(at + 4);
            }
        }
        WriteUInt32(directory, nextIFDOffset, FEndianness);
        output.SetPosition(base + rewriter.FNewIFDOffset);
        output.WriteBuffer(directory.Memory(), directory.Size());

        for (const auto& tag : rewriter.FTagsToWrite) {
            if (tag->DataSize() <= 4) continue;
            output.SetPosition(base + tag->NewDataOffset());
            tag->WriteData(output, FEndianness);
            int64_t written = output.Position() - (base + tag->NewDataOffset());
            if (written < tag->DataSize()) WriteZeros(output, tag->DataSize() - written);
        }
        for (const auto& tag : rewriter.FTagsToWrite)
            if (auto* sub = dynamic_cast<TTiffDirectoryRewriter::TTiffSubDirToWrite*>(tag.get()))
                for (const auto& child : sub->Directories()) Emit(*child, output, base, 0);
        for (const auto& item : rewriter.FImageInfo) {
            if (item.ByteCount == 0) continue;
            output.SetPosition(base + item.NewOffset);
            ITiffParser& parser = *rewriter.FSourceParser;
            FContext.CopyBlock(parser.Stream(), parser.BasePosition() + item.OldOffset, output,
                               item.ByteCount);
        }
    }

    void FillGaps(TStream& output, int64_t base) {
        for (auto [from, to] : FGaps) {
            output.SetPosition(base + from);
            WriteZeros(output, to - from);
        }
    }

    bool ImageDataDropped() const { return FImageDataDropped; }

private:
    // Every directory and value starts at an even offset, as TIFF requires; the byte skipped after
    // odd-length data is a gap.
    uint32_t Allocate(uint64_t size) {
        uint64_t at = EvenUp(FNextPos);
        if (FPinned != nullptr && !FPinnedPassed && at + size > FPinnedStart) {
            if (FNextPos < FPinnedStart) FGaps.emplace_back(FNextPos, FPinnedStart);
            FNextPos = FPinnedEnd;
            FPinnedPassed = true;
            at = EvenUp(FNextPos);
        }
        uint64_t end = at + size;
        if (end > std::numeric_limits<uint32_t>::max()) throw EInvalidTiffData(STiffRewriteTooLarge);
        if (at > FNextPos) FGaps.emplace_back(FNextPos, static_cast<uint32_t>(at));
        FNextPos = static_cast<uint32_t>(end);
        return static_cast<uint32_t>(at);
    }

    static uint64_t EvenUp(uint32_t position) { return uint64_t{position} + (position & 1u); }

    static bool ReadInt32(TTiffDirectoryRewriter::TTagToWrite& tag, int32_t& value) {
        if (auto* external = dynamic_cast<TTiffDirectoryRewriter::TExternalTiffTagToWrite*>(&tag)) {
            TCustomMemoryStream& data = external->Source().Data();
            if (data.Size() < 4) return false;
            std::memcpy(&value, data.Memory(), 4);
            return true;
        }
        if (auto* internal = dynamic_cast<TTiffDirectoryRewriter::TInternalTiffTagToWrite*>(&tag)) {
            internal->ReadOldData(&value);
            return true;
        }
        return false;
    }

    TTiffRewriteContext& FContext;
    TEndianness FEndianness;
    uint32_t FNextPos = 8;
    TTiffDirectoryRewriter::TTagToWrite* FPinned = nullptr;
    uint32_t FPinnedStart = 0;
    uint32_t FPinnedEnd = 0;
    bool FPinnedPassed = false;
    bool FImageDataDropped = false;
    std::vector<std::pair<uint32_t, uint32_t>> FGaps;
};

TTiffRebuildResult RebuildTiffStream(TStream& input, TStream& output, ITiffRewriteCallback* callback) {
    int64_t base = output.Position();
    std::shared_ptr<ITiffParser> parser = OpenTiffParser(input);
    TEndianness endianness = parser->Endianness();
    TTiffRewriteContext context;
    auto& source = context.SourceOf(*parser);

    // The whole chain is read first, so that a sub-directory pointer cannot take a directory of
    // the chain away from it.
    int32_t first = 0;
    input.SetPosition(parser->BasePosition() + 4);
    if (!TryReadInt32(input, endianness, first)) throw EInvalidTiffData();
    std::vector<std::shared_ptr<IFoundTiffDirectory>> chain;
    int64_t next = first;
    int32_t index = 0;
    while (next >= 8 && next <= source.Size - 2) {
        if (!source.Directories.emplace(next, true).second) break;  // the chain loops
        TTiffRewriteContext::ChargeDirectory(*parser, source, next);
        auto directory = std::make_shared<TFoundTiffDirectory>(parser, nullptr, index, next, 0);
        // A later directory that reads as garbage is where a damaged chain went astray.
        if (index > 0 && !directory->LoadErrors().IsEmpty() && directory->Count() < 3) break;
        int32_t value = 0;
        bool more = TryReadInt32(input, endianness, value) && value != 0 && value <= source.Size - 4 &&
                    index < std::numeric_limits<int32_t>::max();
        directory->SetMoreToFollow(more);
        chain.push_back(directory);
        if (!more) break;
        next = value;
        ++index;
    }

    // No directory at all is a structure that cannot be rewritten, not one whose directories
    // were all left out on purpose.
    if (chain.empty()) throw EInvalidTiffData();
    std::vector<std::unique_ptr<TTiffDirectoryRewriter>> kept;
    for (auto& directory : chain) {
        auto rewriter = std::make_unique<TTiffDirectoryRewriter>(context, std::move(directory), callback, 0);
        if (rewriter->RewriteSource()) kept.push_back(std::move(rewriter));
    }

    TTiffRebuildResult result;
    output.SetPosition(base);
    if (kept.empty()) {
        EmitTiffHeader(output, endianness, 0);
        return result;
    }
    TTiffRebuild rebuild(context, endianness);
    rebuild.PinMakerNote(*kept.front(), source.Size);
    for (auto& rewriter : kept) rebuild.LayOut(*rewriter);
    uint32_t end = rebuild.Finish();

    EmitTiffHeader(output, endianness, kept.front()->NewIFDOffset());
    if (output.Size() < base + end) output.SetSize(base + end);
    for (size_t i = 0; i < kept.size(); ++i) {
        uint32_t nextOffset = i + 1 < kept.size() ? kept[i + 1]->NewIFDOffset() : 0;
        rebuild.Emit(*kept[i], output, base, nextOffset);
    }
    rebuild.FillGaps(output, base);
    output.SetPosition(base + end);
    result.DirectoriesWritten = static_cast<int>(kept.size());
    result.ImageDataDropped = rebuild.ImageDataDropped();
    return result;
}

void RebuildTiffPicture(TStream& input, TStream& output, ITiffRewriteCallback* callback) {
    if (RebuildTiffStream(input, output, callback).ImageDataDropped)
        throw EInvalidTiffData(STiffImageDataDamaged);
}

}  // namespace lumivo
