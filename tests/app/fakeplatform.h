#pragma once

#include "platform.h"

#include <QFileDialog>
#include <QStringList>


// Answers dialogs in a person's place and keeps the warnings shown.
class FakePlatform : public tesselvo::Platform
{
public:
    QStringList fileAnswers; // in order; a null string cancels the dialog
    QStringList dialogsShown; // object names
    QStringList dialogFilters;
    QStringList warnings;

    std::optional<QString> runFileDialog(QFileDialog &dialog) override
    {
        dialogsShown << dialog.objectName();
        dialogFilters << dialog.nameFilters().join(QLatin1Char(';'));
        const QString answer = fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        if (answer.isNull())
            return std::nullopt;
        return answer;
    }

    void showWarning(QWidget *, const QString &text) override { warnings << text; }
};
