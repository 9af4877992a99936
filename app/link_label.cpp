#include "app/link_label.h"

#include <QDesktopServices>
#include <QMouseEvent>

#include "app/maker_settings.h"

namespace lumivo::app {

TLinkLabel::TUrlOpener TLinkLabel::UrlOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

TLinkLabel::TLinkLabel(const QString& target, const QString& caption, const QString& hint, QWidget* parent)
    : QLabel(caption, parent), FTarget(target) {
    setCursor(Qt::PointingHandCursor);
    // The palette's link colour: a blue that stays legible on the dark theme.
    setForegroundRole(QPalette::Link);
    setToolTip(hint);
    // Moves without a pressed button reach the label only with tracking on.
    setMouseTracking(true);
    SetUnderlined(false);
}

TLinkLabel* TLinkLabel::CreateMailLabel(QWidget* parent) {
    const QString address = QString::fromUtf8(MakerMailAddress);
    return new TLinkLabel(QStringLiteral("mailto:") + address, address,
                          QStringLiteral("Nachricht an %1...").arg(QString::fromUtf8(MakerName)), parent);
}

TLinkLabel* TLinkLabel::CreateUrlLabel(QWidget* parent) {
    const QString address = QString::fromUtf8(MakerWebAddress);
    return new TLinkLabel(address, address, QStringLiteral("%1-Online...").arg(QString::fromUtf8(MakerName)),
                          parent);
}

void TLinkLabel::SetUnderlined(bool value) {
    QFont f = font();
    const bool already = f.underline() == value && !f.bold() && !f.italic() && !f.strikeOut();
    // Setting an equal font still relayouts and repaints; skip it when nothing changes.
    if (already) return;
    f.setUnderline(value);
    f.setBold(false);
    f.setItalic(false);
    f.setStrikeOut(false);
    setFont(f);
}

void TLinkLabel::mouseMoveEvent(QMouseEvent* event) {
    QLabel::mouseMoveEvent(event);
    if (!FOver) {
        SetUnderlined(true);
        FOver = true;
    }
}

void TLinkLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    if (FOver) {
        SetUnderlined(false);
        FOver = false;
    }
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    FPressed = true;
    // A plain label ignores the press, and then its release would go elsewhere.
    event->accept();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !FPressed) return;
    FPressed = false;
    event->accept();
    // Like a button: releasing outside the label cancels the click.
    if (!rect().contains(event->position().toPoint())) return;
    emit clicked();
    if (UrlOpener) UrlOpener(QUrl(FTarget));
}

}  // namespace lumivo::app
