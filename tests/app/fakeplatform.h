#pragma once

#include "platform.h"

#include <QDialog>
#include <QFileDialog>
#include <QStringList>
#include <QUrl>

#include <functional>

// Answers dialogs in a person's place and keeps what the desktop was asked.
class FakePlatform : public tesselvo::Platform
{
public:
    QStringList fileAnswers; // in order; a null string cancels the dialog
    QStringList dialogsShown; // object names
    QStringList dialogFilters;
    QStringList dialogTitles; // of the file dialogs
    QStringList warnings;
    QList<QUrl> openedUrls;
    QString documents;
    // Looks at a window while it would be on screen and answers it; without
    // one every window is closed at once (rejected).
    std::function<int(QDialog &)> onDialog;

    std::optional<QString> runFileDialog(QFileDialog &dialog) override
    {
        dialogsShown << dialog.objectName();
        dialogFilters << dialog.nameFilters().join(QLatin1Char(';'));
        dialogTitles << dialog.windowTitle();
        const QString answer = fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        if (answer.isNull())
            return std::nullopt;
        return answer;
    }

    // Shows each window and hands it to `look`, which may use QVERIFY and the
    // like, then answers it with `answer`.
    void answerWindows(std::function<void(QDialog &)> look, int answer = QDialog::Rejected)
    {
        onDialog = [look = std::move(look), answer](QDialog &dialog) {
            dialog.show();
            look(dialog);
            return answer;
        };
    }

    int runDialog(QDialog &dialog) override
    {
        dialogsShown << dialog.objectName();
        return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    }

    void showWarning(QWidget *, const QString &text) override { warnings << text; }

    void openUrl(const QUrl &url) override { openedUrls << url; }

    QString documentsFolder() override { return documents; }
};
