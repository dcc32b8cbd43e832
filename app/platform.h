#pragma once

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

namespace tesselvo {

// What the handlers ask of the desktop: dialogs a person answers and
// messages a person reads. The program uses DesktopPlatform; tests answer in
// a person's place.
class Platform
{
public:
    virtual ~Platform() = default;

    // Shows the dialog modally; the chosen file, or nothing when cancelled.
    virtual std::optional<QString> runFileDialog(QFileDialog &dialog) = 0;

    virtual void showWarning(QWidget *parent, const QString &text) = 0;
};

class DesktopPlatform : public Platform
{
public:
    std::optional<QString> runFileDialog(QFileDialog &dialog) override;
    void showWarning(QWidget *parent, const QString &text) override;
};

} // namespace tesselvo
