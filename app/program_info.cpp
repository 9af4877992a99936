/*
 * Answers --help and --version before any window exists. The help is a fixed German text laid out
 * for help2man, and the version comes from the build's version header. Both are written to
 * whatever stream the caller passes in.
 */
#include "app/program_info.h"

#include <cstring>

#include "lumivo_version.h"

namespace lumivo::app {

namespace {

// Laid out as help2man reads it: the usage line, a description, then headed sections.
constexpr const char* HelpText =
    "Aufruf: lumivo [QUELLDATEI]\n"
    "\n"
    "Überträgt die EXIF-Daten eines Originalfotos (Exif, XMP und IPTC) in bearbeitete Bilder, jedes\n"
    "mit seiner eigenen Bildgröße und einem neuen Vorschaubild.\n"
    "\n"
    "Ohne Argument öffnet sich das Fenster leer; eine QUELLDATEI (ein JPEG-Bild) wird als Quelldatei\n"
    "gewählt, wie es ein Dateimanager mit \"Öffnen mit Lumivo\" tut. Quell- und Zieldateien lassen sich\n"
    "auch auf das Fenster ziehen. Für Skripte und weitere Formate gibt es lumivo-cli.\n"
    "\n"
    "Optionen:\n"
    "  --help       diese Hilfe zeigen und beenden\n"
    "  --version    die Version zeigen und beenden\n"
    "\n"
    "Das Programm braucht eine grafische Anzeige (X11 oder Wayland); ohne sie sagt es das in einer\n"
    "Zeile und endet mit dem Status 1. Es läuft je Benutzer nur einmal.\n";

}  // namespace

std::optional<int> AnswerInformationRequest(int argc, const char* const* argv, std::FILE* out) {
    // Only exactly one argument is considered, so a flag next to a picture name or Qt's own
    // options is left to the window.
    if (argc != 2) return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(HelpText, out);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::fprintf(out, "lumivo %s\n", lumivo::Version);
        return 0;
    }
    // Any other single argument, such as a file to open, falls through to the window.
    return std::nullopt;
}

}  // namespace lumivo::app
