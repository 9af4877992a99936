/*
 * Builds the program's dark grey palette and puts it on the application together with the Fusion
 * style, maps Arial to Liberation Sans, installs Qt's German translation where Qt's translations
 * folder holds it, and registers the compiled-in resources. CarbonPalette only builds a value;
 * ApplyCarbonStyle is what installs it, after the style. InitResources has to run before any
 * window draws the artwork, and UseProgramFonts before fonts are resolved for the windows.
 */
#include "app/carbon_style.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QLibraryInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

// Outside any namespace: the resource initialiser is declared at global scope.
static void InitLumivoResources() {
    Q_INIT_RESOURCE(lumivo);
}

namespace lumivo::app {

// QPalette::setColor with a role alone sets it for every colour group, so Active, Inactive and
// Disabled start out equal; the loop below then overrides only the Disabled group.
QPalette CarbonPalette() {
    const QColor window(0x3a, 0x3a, 0x3a);
    const QColor base(0x2b, 0x2b, 0x2b);
    const QColor alternateBase(0x33, 0x33, 0x33);
    const QColor button(0x45, 0x45, 0x45);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor disabledText(0x80, 0x80, 0x80);
    const QColor highlight(0x4a, 0x7f, 0xb5);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, alternateBase);
    palette.setColor(QPalette::ToolTipBase, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(0xff, 0x60, 0x60));
    palette.setColor(QPalette::Light, QColor(0x5a, 0x5a, 0x5a));
    palette.setColor(QPalette::Midlight, QColor(0x4d, 0x4d, 0x4d));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Dark, QColor(0x22, 0x22, 0x22));
    palette.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xe8));
    palette.setColor(QPalette::LinkVisited, QColor(0xa0, 0x8c, 0xe0));

    // Without these overrides disabled widgets would keep the light text set above and look just
    // like enabled ones.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x55, 0x55, 0x55));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    return palette;
}

void ApplyCarbonStyle(QApplication& application) {
    // setStyle takes the style over; the palette must follow it, since a new style brings its own.
    if (QStyle* fusion = QStyleFactory::create("Fusion")) application.setStyle(fusion);
    // If Fusion cannot be created, the current style stays, but the Carbon palette is still
    // applied.
    QApplication::setPalette(CarbonPalette());
}

void UseProgramFonts() {
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}

void InstallGermanQtTexts(QApplication& application) {
    // Parented to the application, so a translator that loads lives as long as the program; one
    // that fails to load is deleted at once rather than installed empty.
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

// Lets namespaced callers reach the initialiser, which has to expand at global scope.
void InitResources() {
    InitLumivoResources();
}

}  // namespace lumivo::app
