// Camera makers' notes: the private directory in Exif tag 37500. Each class recognises one layout
// (a header, a camera make) and parses the note into the container's maker-note section.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exif/base/stream_helper.h"
#include "exif/tiff/tiff_fractions.h"

namespace lumivo {

class TExifSection;
class TExifTag;

enum TExifDataOffsetsType : uint8_t { doFromExifStart, doFromMakerNoteStart, doFromIFDStart, doCustomFormat };

class TExifMakerNote;

// How a class reads a note: its byte order and where offsets count from.
using TMakerNoteFormatAdjustment = void (*)(TExifTag& tag, TEndianness& endianness,
                                            TExifDataOffsetsType& offsetsType);

// What the library knows of a maker-note class without an object of it: its name, its header test
// and how to make one.
struct TExifMakerNoteClassInfo {
    const char* Name;
    // Whether the tag's data has this layout; headerSize is the number of bytes before the directory.
    bool (*CheckHeader)(TExifTag& tag, int& headerSize);
    // Constructs and parses; raises EInvalidMakerNoteFormat when the note does not have this layout.
    std::unique_ptr<TExifMakerNote> (*Create)(TExifSection& section);
    // May change the byte order and offsets type chosen by default.
    TMakerNoteFormatAdjustment AdjustFormat;
};

using TExifMakerNoteClass = const TExifMakerNoteClassInfo*;

// Where a note's directory lies and how its value offsets count, relative to the note's first byte.
struct TMakerNoteLayout {
    TEndianness Endianness = SmallEndian;
    TExifDataOffsetsType OffsetsType = doFromExifStart;
    int64_t Base = 0;       // where offsets count from
    int64_t Directory = 0;  // the directory's offset from Base
    int64_t Internal = 0;   // added to every value offset read from an entry
};

// The layout the class reads the note (tag 37500 of its container's Exif section) with, before any
// retry in the other byte order; false when the header test fails or the class has a layout of
// its own.
bool MakerNoteLayoutOf(TExifMakerNoteClass makerNoteClass, TExifTag& note, TMakerNoteLayout& layout);

class TExifMakerNote {
public:
    virtual ~TExifMakerNote() = default;
    TExifMakerNote(const TExifMakerNote&) = delete;
    TExifMakerNote& operator=(const TExifMakerNote&) = delete;

    // UNDEFINED data of at least 2 bytes that passes the class's header test.
    static bool FormatIsOK(TExifMakerNoteClass makerNoteClass, TExifTag& sourceTag);

    TExifDataOffsetsType DataOffsetsType() const { return FDataOffsetsType; }
    TEndianness Endianness() const { return FEndianness; }
    TExifSection& Tags() const { return *FTags; }
    virtual TExifMakerNoteClass Class() const = 0;

    // Parses the note into the section; the class's factory calls it once.
    void Parse();

protected:
    explicit TExifMakerNote(TExifSection& section) : FTags(&section) {}

    TExifDataOffsetsType FDataOffsetsType = doFromExifStart;
    TEndianness FEndianness = SmallEndian;

private:
    TExifSection* FTags;
};

// The classes, by name without the leading T and trailing MakerNote.
extern const TExifMakerNoteClassInfo TUnrecognizedMakerNote;
extern const TExifMakerNoteClassInfo THeaderlessMakerNote;
extern const TExifMakerNoteClassInfo TCanonMakerNote;
extern const TExifMakerNoteClassInfo TCasioMakerNote;
extern const TExifMakerNoteClassInfo TCasio2MakerNote;
extern const TExifMakerNoteClassInfo TKonicaMinoltaMakerNote;
extern const TExifMakerNoteClassInfo TNikonType1MakerNote;
extern const TExifMakerNoteClassInfo TNikonType2MakerNote;
extern const TExifMakerNoteClassInfo TNikonType3MakerNote;
extern const TExifMakerNoteClassInfo TPanasonicMakerNote;
extern const TExifMakerNoteClassInfo TPentaxMakerNote;
extern const TExifMakerNoteClassInfo TSonyMakerNote;

// The Nikon type 3 note's values, read from its section.
class TNikonType3MakerNoteObject : public TExifMakerNote {
public:
    explicit TNikonType3MakerNoteObject(TExifSection& section) : TExifMakerNote(section) {}
    TExifMakerNoteClass Class() const override { return &TNikonType3MakerNote; }

    std::string ColorMode() const { return Text(3); }
    std::string Quality() const { return Text(4); }
    std::string WhiteBalance() const { return Text(5); }
    std::string Sharpening() const { return Text(6); }
    std::string FocusMode() const { return Text(7); }
    std::string FlashSetting() const { return Text(8); }
    std::string AutoFlashMode() const { return Text(9); }
    std::string ISOSelection() const { return Text(15); }
    std::string SerialNumber() const { return Text(29); }
    std::string ImageAdjustment() const { return Text(128); }
    std::string ToneComp() const { return Text(129); }
    std::string AuxiliaryLens() const { return Text(130); }
    std::string SceneMode() const { return Text(143); }
    std::string LightSource() const { return Text(144); }
    std::string Saturation() const { return Text(148); }
    std::string NoiseReduction() const { return Text(149); }
    std::string SceneAssist() const { return Text(156); }
    std::string CameraSerialNumber() const { return Text(160); }
    std::string DigitalVarProgram() const { return Text(171); }
    std::string ImageStabilization() const { return Text(172); }
    std::string AFResponse() const { return Text(173); }
    std::string CaptureVersion() const { return Text(0x0E09); }
    TTiffLongWordFraction MiscRatio() const { return Fraction(10); }
    TTiffLongWordFraction AutoExposureBracketComp() const { return Fraction(25); }
    TTiffLongWordFraction DigitalZoom() const { return Fraction(134); }

private:
    std::string Text(uint16_t id) const;
    TTiffLongWordFraction Fraction(uint16_t id) const;
};

// The process-wide registry, in the order in which classes were registered; detection tests it
// from the last entry to the first.
enum TMakerNoteTypePriority : uint8_t { mtTestForLast, mtTestForFirst };
std::vector<TExifMakerNoteClass>& MakerNoteRegistry();
void RegisterMakerNoteType(TExifMakerNoteClass makerNoteClass, TMakerNoteTypePriority priority);
void RegisterMakerNoteTypes(const std::vector<TExifMakerNoteClass>& classes, TMakerNoteTypePriority priority);
void UnregisterMakerNoteType(TExifMakerNoteClass makerNoteClass);

}  // namespace lumivo
