// Photos and their edits made up in code, for pairing edits with originals by their pictures: a
// scene of soft colour fields and shapes with one small subject whose place can move (the frames
// of a burst), and the edits photographers make of it (cropped, scaled, turned or mirrored,
// brighter or darker, encoded again). Needs nothing but libjpeg-turbo, so the benchmark makes its
// shoot with it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumivo::test {

// RGB samples, rows top to bottom.
struct TShootPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgb;
};

// The scene of the seed at the size given, its subject moved right by subjectShift of the width:
// frames of one seed differ only there.
TShootPicture ScenePicture(uint32_t seed, int width, int height, double subjectShift = 0);

// How an edit is made, in this order: cropped by a fraction of each side, scaled (1 = as it is),
// turned as the Orientation tag of that number would show it (1 to 8), its light changed
// (sample = 255 * gain * (sample / 255) ^ gamma), then encoded at the quality.
struct TEditRecipe {
    double CropLeft = 0, CropTop = 0, CropRight = 0, CropBottom = 0;
    double Scale = 1;
    int Turn = 1;
    double Gain = 1, Gamma = 1;
    int Quality = 85;
};
TShootPicture EditedPicture(const TShootPicture& picture, const TEditRecipe& recipe);

// A baseline JPEG without metadata. Aborts when libjpeg fails: the input is made here.
std::vector<uint8_t> EncodeShootPicture(const TShootPicture& picture, int quality);
void WriteShootFile(const std::string& fileName, const std::vector<uint8_t>& bytes);

}  // namespace lumivo::test
