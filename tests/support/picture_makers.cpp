#include "support/picture_makers.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "support/shell.h"

namespace lumivo::test {

namespace fs = std::filesystem;

bool PictureToolsInstalled() {
    static const bool installed =
        RunCommand("command -v convert && command -v identify && command -v cwebp && command -v heif-enc").status == 0;
    return installed;
}

namespace {

// The tool line that turns the plain PNG into the kind asked for.
std::string Conversion(const std::string& kind, const fs::path& png, const fs::path& out) {
    const std::string in = ShellQuote(png.string()), to = ShellQuote(out.string());
    if (kind == "png") return "cp " + in + " " + to;
    // Large enough (230 KB) for a camera's maker note to keep its offsets, as in any real export.
    if (kind == "tif") return "convert " + in + " -strip -resize '320x240!' -compress none " + to;
    if (kind == "webp") return "cwebp -quiet -metadata none " + in + " -o " + to;
    if (kind == "webp-lossless") return "cwebp -quiet -lossless -metadata none " + in + " -o " + to;
    if (kind == "heic") return "heif-enc -q 60 " + in + " -o " + to;
    if (kind == "avif") return "convert " + in + " -strip " + to;
    throw std::runtime_error("no plain picture of kind " + kind);
}

}  // namespace

Bytes PlainPicture(const std::string& kind) {
    static std::mutex lock;
    static std::map<std::string, Bytes> made;
    std::lock_guard guard(lock);
    if (auto found = made.find(kind); found != made.end()) return found->second;
    TScratchDir dir;
    // Named apart from the output, which for "png" is a copy of it.
    const fs::path png = dir / "resized.png", out = dir / ("plain." + kind);
    const std::string sample = ShellQuote((CorpusDir() / "jpeg/Canon_40D.jpg").string());
    if (RunCommand("convert " + sample + " -strip -resize '64x48!' " + ShellQuote(png.string())).status != 0)
        throw std::runtime_error("convert could not make a plain PNG");
    if (RunCommand(Conversion(kind, png, out)).status != 0 || !fs::exists(out))
        throw std::runtime_error("could not make a plain " + kind + " picture");
    return made.emplace(kind, ReadFile(out)).first->second;
}

std::string DecodedPixelsDigest(const fs::path& picture) {
    const TRun run = RunCommand("identify -format '%#' " + ShellQuote(picture.string()));
    if (run.status != 0 || run.out.empty()) throw std::runtime_error("cannot decode " + picture.string());
    return run.out;
}

}  // namespace lumivo::test
