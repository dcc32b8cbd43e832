#pragma once

#include "compiler/pagestructure.h"
#include "editor/problem.h"

#include <QList>
#include <QObject>
#include <QString>

#include <vector>

class QPlainTextEdit;
class QTimer;

namespace tesselvo {

class SourceHighlighter;

// Every problem the editor marks, in the text's order: what the line check
// found (the highlighter keeps it with each line as its check passes, so a
// long text is never checked a second time for it) and the findings of the
// last structure check, one the line check names at the same place left to
// it, as the marks do. Gathered again once the marks have settled after a
// change, a while later for a long text, never on a keystroke's way.
//
// A structure finding made by another (a command swallowed by one never
// closed) names that one as its cause. The first kShown problems come with
// their messages and places for the list; going to the next or previous
// problem (F8, Shift+F8) walks them all, round at either end.
class ProblemList : public QObject
{
    Q_OBJECT

public:
    static constexpr int kShown = 1000;
    // Longer texts (in characters) are gathered again only after a pause.
    static constexpr int kLongText = 256 * 1024;
    static constexpr int kLongPauseMs = 500;

    struct Entry
    {
        Problem problem;
        int line; // from 1
        int column; // from 1, in characters
        int cause; // the index of the problem whose finding made this one, or -1
        int consequences; // how many name this one as their cause
        StructureKind structure; // for a structure finding
    };

    ProblemList(QPlainTextEdit *editor, SourceHighlighter &highlighter, QObject *parent);

    // All the problems, and the first kShown of them.
    int count() const { return static_cast<int>(m_places.size()); }
    const QList<Entry> &shown() const { return m_shown; }
    // Problem `index` of all (a problem past the shown ones is told afresh).
    Entry entry(int index);

    // Gathers the problems now, whether the check has settled or not.
    void refresh();

    // The caret goes to the start of problem `index`, in view, and the
    // editor takes the focus.
    void goTo(int index);
    // The problem after (before) the caret, round at the end (the start):
    // the caret goes there, and what is to be said of it comes back
    // ("第 3 处问题，共 7 处：…").
    QString goToNext();
    QString goToPrevious();
    // What is said of problem `index` when it is gone to.
    QString describe(int index);

signals:
    // The problems were gathered again.
    void changed();
    // The caret went to problem `index`.
    void wentTo(int index);

private:
    struct Place
    {
        int position;
        int length;
        ProblemKind kind;
        int block;
        int found; // in the line's findings, or among the structure marks
        int cause;
    };
    void schedule();
    void refreshIfStale();
    int step(bool forward);
    Entry makeEntry(int index, const QList<Problem> *lineProblems);

    QPlainTextEdit *m_editor;
    SourceHighlighter &m_highlighter;
    QTimer *m_pause;
    bool m_stale = true; // the text or the marks changed since the last gathering
    std::vector<Place> m_places;
    std::vector<int> m_consequences; // per place
    QList<Entry> m_shown;
    int m_current = -1; // the problem last gone to
};

} // namespace tesselvo
