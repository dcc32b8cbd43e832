/*
 * Gives each platform question named here a fixed answer without showing anything, so the
 * benchmarks run unattended: no file is picked, warnings and opens do nothing, and unsaved text
 * and recovery copies are discarded. restore_bench derives from it to answer restore instead and
 * to print warnings.
 */
#pragma once

#include "shell/platform.h"

#include <QString>

#include <optional>

// Answers nothing: the measured handlers ask nothing of the desktop, and a
// question about unsaved text is answered "discard".
class QuietPlatform : public tesselvo::Platform
{
public:
    std::optional<QString> runFileDialog(QFileDialog &) override { return std::nullopt; }
    int runDialog(QDialog &) override { return 0; }
    void showWarning(QWidget *, const QString &) override {}
    void openUrl(const QUrl &) override {}
    void openFile(const QString &, std::function<void()>) override {}
    QString documentsFolder() override { return QString(); }
    SaveAnswer askSaveChanges(QWidget *, const QString &) override { return SaveAnswer::Discard; }
    RestoreAnswer askRestore(QWidget *, const QString &) override { return RestoreAnswer::Discard; }
    // The only question answered yes, so a replace goes ahead without asking.
    bool askReplace(QWidget *, const QString &) override { return true; }
    EncodingAnswer askEncoding(QWidget *, const QString &, const QString &) override
    {
        return EncodingAnswer::AsWritten;
    }
    // Opening anyway, character references and going ahead are each refused.
    bool askOpenAnyway(QWidget *, const QString &) override { return false; }
    bool askCharacterReferences(QWidget *, const QString &, const QString &) override
    {
        return false;
    }
    bool askGoAhead(QWidget *, const QString &, const QString &) override { return false; }
};
