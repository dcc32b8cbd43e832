#pragma once

#include "compiler/pagestructure.h"

#include <QString>
#include <QStringList>

namespace tesselvo {

// What the editor marks in the text, as the problem list sorts it.
enum class ProblemKind : quint8 {
    Mistake, // a suffix or group heading in a command, <空格>, a word that is no command
    KeywordInText, // a keyword in the visible text, which the page replaces too
    BrowserNote, // a command word today's browsers ignore or read otherwise
    Unencodable, // a character GBK cannot hold
    Structure, // from the last check of the page's structure
};

// One marked stretch of the editor's text and what its mark says.
struct Problem
{
    ProblemKind kind;
    int position; // in the document
    int length;
    QString message;
    QStringList meant {}; // the words the marked word likely should be
};

} // namespace tesselvo
