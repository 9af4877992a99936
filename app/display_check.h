// Whether the display the environment names can be reached, asked before Qt is: Qt's own answer to
// an unreachable display is several lines and an abort.
#pragma once

namespace lumivo::app {

enum class TDisplay { Missing, Unreachable, Usable };

// Missing: no display named at all (QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY unset).
// Unreachable: DISPLAY names a local X display (":N", "unix:N", with or without a screen) whose
// socket takes no connection, and no other platform is named. Anything else is left to Qt.
TDisplay CheckDisplay();

}  // namespace lumivo::app
