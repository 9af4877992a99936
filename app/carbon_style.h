// The program's look: the dark grey "Carbon" theme on every window, the artwork it draws with, and
// Qt's own texts in German.
#pragma once

#include <QPalette>

class QApplication;

namespace lumivo::app {

// Fusion's colours replaced by dark greys with light text.
QPalette CarbonPalette();

// Fusion with the Carbon palette, for every window the application opens from now on.
void ApplyCarbonStyle(QApplication& application);

// The windows ask for Arial; where it is missing its metric twin Liberation Sans stands in, and
// without that the desktop's sans-serif font (the layouts make room for wider ones).
void UseProgramFonts();

// The program speaks German whatever the locale, so Qt's own texts (file dialog, standard
// buttons) do too, where Qt's German translation is installed.
void InstallGermanQtTexts(QApplication& application);

// Registers the icons and artwork. They live in a static library, whose resources the linker
// would otherwise drop, so every program and test that shows a window calls this first.
void InitResources();

}  // namespace lumivo::app
