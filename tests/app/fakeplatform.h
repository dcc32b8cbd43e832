#pragma once

#include "platform.h"

#include <QFileDialog>
#include <QStringList>

#include <deque>

// Answers dialogs in a person's place and keeps the warnings shown.
class FakePlatform : public tesselvo::Platform
{
public:
    std::deque<std::optional<QString>> fileAnswers;
    QStringList dialogsShown; // object names
    QStringList dialogFilters;
    QStringList warnings;

    std::optional<QString> runFileDialog(QFileDialog &dialog) override
    {
        dialogsShown << dialog.objectName();
        dialogFilters << dialog.nameFilters().join(QLatin1Char(';'));
        if (fileAnswers.empty())
            return std::nullopt;
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }

    void showWarning(QWidget *, const QString &text) override { warnings << text; }
};
