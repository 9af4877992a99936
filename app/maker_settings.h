// Who makes Lumivo and where to reach them: the one place these are kept.
#pragma once

namespace lumivo::app {

inline constexpr const char* MakerName = "Quorbel";
inline constexpr const char* MakerWebAddress = "https://www.quorbel.example/lumivo";
inline constexpr const char* MakerMailAddress = "lumivo@quorbel.example";
// Follows the program name in the main window's caption.
inline constexpr const char* MakerNotice = " - Freeware von Quorbel";
inline constexpr const char* ProgramVersion = "Version 1.2.2";

}  // namespace lumivo::app
