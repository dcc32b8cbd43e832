#pragma once

#include "editor/completioncontext.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTreeWidget;

namespace tesselvo {

class Platform;
class SourceEditor;

// The list of words at the caret, as in programmers' editors: it opens by
// itself after "<", "</", a space inside a command and "=", and on
// Ctrl+Space anywhere; typing filters it; Enter or Tab takes the word, Esc
// closes it. A command that closes comes with its closing pair; a colour
// or a file is picked in a dialog. While an input method composes, the
// list takes no key: the keys are the composition's.
class Completion : public QObject
{
    Q_OBJECT

public:
    explicit Completion(SourceEditor *editor);
    ~Completion() override;

    // Where dialogs are run, and the folder a picked file is written
    // relative to (empty: the text has no file yet).
    void setPlatform(Platform *platform) { m_platform = platform; }
    void setFolder(std::function<QString()> folder) { m_folder = std::move(folder); }

    // Opens the list for the caret's place, as Ctrl+Space does.
    void open();
    bool isOpen() const;
    // What the list offers, as shown.
    QStringList shownWords() const;
    // Takes the selected word, as Enter does.
    void take();
    void close();

signals:
    // Something to say in the state line (a path written in full).
    void said(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTextChanged();
    void onCaretMoved();
    // Fills the list for the caret's place; `opening` says the list is to
    // open there, else it is only kept up to date. False when nothing is
    // offered.
    bool refresh(bool opening, bool forced = false);
    void take(const CompletionOffer &offer);
    void replaceTyped(const QString &text, int caretBack);
    QString contextText() const;

    SourceEditor *m_editor;
    QTreeWidget *m_list;
    Platform *m_platform = nullptr;
    std::function<QString()> m_folder;
    QList<CompletionOffer> m_offers;
    qsizetype m_typedFrom = 0;
    bool m_forced = false; // opened by Ctrl+Space in visible text
    bool m_composing = false; // an input method has a composition open
    bool m_typing = false; // the change under way comes from a key
    bool m_inserting = false; // the change under way is the list's own
};

} // namespace tesselvo
