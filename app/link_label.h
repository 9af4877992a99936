// A text label that looks and acts like a hyperlink: hand cursor, link colour, underlined while
// the mouse is over it, and a click opens its target (a web address or a "mailto:" address).
#pragma once

#include <QLabel>
#include <QString>
#include <QUrl>
#include <functional>

namespace lumivo::app {

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(const QString& target, const QString& caption, const QString& hint, QWidget* parent);

    // The maker's two links with their default targets, captions and hints.
    static TLinkLabel* CreateMailLabel(QWidget* parent);
    static TLinkLabel* CreateUrlLabel(QWidget* parent);

    QString Target() const { return FTarget; }
    void SetTarget(const QString& value) { FTarget = value; }
    // True while the mouse is over the label and its text is underlined.
    bool Over() const { return FOver; }

    // Hands a target to the desktop; the tests put a recorder in its place.
    using TUrlOpener = std::function<bool(const QUrl&)>;
    static TUrlOpener UrlOpener;

signals:
    void clicked();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetUnderlined(bool value);

    QString FTarget;
    bool FOver = false;
    bool FPressed = false;
};

}  // namespace lumivo::app
