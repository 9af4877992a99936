#include "app/about_dialog.h"

#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/font_fit.h"
#include "app/link_label.h"
#include "app/maker_settings.h"
#include "lumivo_version.h"

namespace lumivo::app {

namespace {

enum class TAnchor { Left, Right, Centre };

QFont DialogFont(int pixelSize) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QFont TitleFont() {
    const QString black = QStringLiteral("Arial Black");
    // Fontconfig answers a missing family with some regular face; a bold sans is closer.
    if (!QFontDatabase::hasFamily(black)) {
        QFont bold = DialogFont(24);
        bold.setWeight(QFont::Black);
        return bold;
    }
    QFont font(black);
    font.setPixelSize(24);
    return font;
}

// A single-line label at its place; a text longer than the place (the addresses are settings)
// widens it from its anchored side rather than being cut off.
void Place(QLabel* label, const QRect& place, TAnchor anchor = TAnchor::Left) {
    QRect rect = place;
    const int needed = NeededWidth(*label);
    if (needed > rect.width()) {
        const int extra = needed - rect.width();
        if (anchor == TAnchor::Right) rect.setLeft(rect.left() - extra);
        if (anchor == TAnchor::Centre) rect.setLeft(rect.left() - extra / 2);
        rect.setWidth(needed);
    }
    label->setGeometry(rect);
}

// A link's place, moved right when its caption came out wider than drawn for Arial.
QRect After(const QLabel& caption, const QRect& place) {
    constexpr int MinGap = 4;
    const int left = std::max(place.left(), caption.geometry().right() + 1 + MinGap);
    return place.translated(left - place.left(), 0);
}

// A single-line label in the room between two others on its line, as wide as its text needs; a
// text longer than the room is cut short there, whole in its tool tip, rather than drawn over them.
void PlaceBetween(QLabel* label, const QLabel& left, const QLabel& right) {
    constexpr int MinGap = 8;
    const int from = left.geometry().right() + 1 + MinGap;
    const int room = std::max(0, right.geometry().left() - MinGap - from);
    const int needed = NeededWidth(*label);
    if (needed > room) {
        label->setToolTip(label->text());
        label->setText(label->fontMetrics().elidedText(label->text(), Qt::ElideRight, room));
    }
    label->setGeometry(from, left.geometry().top(), std::min(needed, room), left.geometry().height());
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

TAboutDialog::TAboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DLG_Info"));
    setWindowTitle(QStringLiteral("Information"));
    setFixedSize(425, 273);
    setFont(DialogFont(13));
    const QString maker = QString::fromUtf8(MakerName);

    auto* title = AddLabel(this, "Label1", QStringLiteral("Lumivo"));
    title->setFont(TitleFont());
    Place(title, {16, 16, 165, 33});
    Place(AddLabel(this, "Label2", QStringLiteral("FREEWARE")), {195, 29, 75, 16});
    auto* version = AddLabel(this, "Label_Version", QString::fromUtf8(ProgramVersion));
    Place(version, {16, 55, 76, 16});
    auto* systems = AddLabel(this, "Label_BS", QStringLiteral("Für Linux (Qt 6)"));
    systems->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Place(systems, {256, 55, 152, 16}, TAnchor::Right);
    // The version the box has always named is the program's; this one tells builds apart.
    auto* build =
        AddLabel(this, "Label_BuildVersion", QStringLiteral("Build ") + QString::fromUtf8(lumivo::Version));
    PlaceBetween(build, *version, *systems);

    auto* terms =
        AddLabel(this, "Label_Lizenz",
                 QStringLiteral("Lumivo darf kostenlos benutzt und unverändert weitergegeben werden. "
                                "Verkauf oder Weitergabe gegen Entgelt sind nicht erlaubt."));
    terms->setWordWrap(true);
    terms->setGeometry(16, 80, 392, 37);
    auto* disclaimer = AddLabel(this, "Label3",
                                QStringLiteral("Die Benutzung erfolgt auf eigene Gefahr. %1 haftet nicht für "
                                               "Schäden an Dateien, Daten oder Geräten, die durch dieses "
                                               "Programm entstehen.")
                                    .arg(maker));
    disclaimer->setWordWrap(true);
    disclaimer->setGeometry(16, 120, 400, 50);

    auto* mailCaption = AddLabel(this, "Label4", QStringLiteral("E-Mail:"));
    Place(mailCaption, {16, 182, 41, 16});
    auto* mail = TLinkLabel::CreateMailLabel(this);
    mail->setObjectName(QStringLiteral("NoxMailLabel1"));
    Place(mail, After(*mailCaption, {62, 182, 101, 16}));
    auto* webCaption = AddLabel(this, "Label5", QStringLiteral("Internet:"));
    Place(webCaption, {16, 201, 47, 16});
    auto* web = TLinkLabel::CreateUrlLabel(this);
    web->setObjectName(QStringLiteral("NoxUrlLabel1"));
    Place(web, After(*webCaption, {68, 201, 128, 16}));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button_OK"));
    ok->setGeometry(336, 198, 72, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* copyright = AddLabel(this, "Label_Copyright", QStringLiteral("Copyright © 2026 %1").arg(maker));
    copyright->setFont(DialogFont(11));
    copyright->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Place(copyright, {136, 235, 149, 14}, TAnchor::Centre);
    auto* rights = AddLabel(this, "Label6", QStringLiteral("Alle Rechte vorbehalten"));
    rights->setFont(DialogFont(11));
    rights->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Place(rights, {152, 250, 118, 14}, TAnchor::Centre);

    // A font wider than Arial needs a third line for the terms; what follows moves down.
    GrowToText({terms}, *this);
    GrowToText({disclaimer}, *this);

    ok->setFocus();
}

}  // namespace lumivo::app
