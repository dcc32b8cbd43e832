#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

namespace tesselvo {

// Where the caret stands in the command language, for the words that may
// be written there.
struct CompletionContext
{
    enum class Kind {
        None, // in visible text, or where nothing is offered
        Command, // after "<": a command's word
        Closing, // after "</": an open command's word
        Method, // after a space in a command: one of its methods
        Value, // after "=": one of the method's values
    };
    Kind kind = Kind::None;
    QString command; // Method, Value: the command's word, suffix-free
    QString method; // Value: the method's word (the command's own for <链接=)
    qsizetype typedFrom = 0; // where what is typed of the word starts
    QString typed; // what is typed of the word so far
};

// The context of a caret after `before`, the text from the start (or far
// enough back) to the caret. A command may go on over lines; a value in
// quotes is its own until the quote closes.
CompletionContext completionContext(QStringView before);

// One entry of the list the caret is offered.
struct CompletionOffer
{
    enum class Action { Insert, PickColour, PickFile };
    QString word; // as listed
    QString insert; // what takes the place of what was typed
    int caretBack = 0; // the caret stands this many characters before the insert's end
    int treeIndex = -1; // the tree's word it is, for its explanation; -1: none
    Action action = Action::Insert;
};

// What is offered in `context`, in the tree's order, filtered by what is
// typed. `before` is what completionContext was given: the commands still
// open before the caret are read from it. `outsideCommand` offers the
// commands with their brackets, for a caret in visible text (Ctrl+Space).
QList<CompletionOffer> completionOffers(const CompletionContext &context, QStringView before);
QList<CompletionOffer> commandOffers(const QString &typed, bool withBracket);

// What the tree's word at `index` writes where it is dropped: a command
// with its brackets (and its closing pair), a method with its "=", a value
// or 空格 as it is. Nothing for a group heading, which is never written.
std::optional<CompletionOffer> treeWordOffer(std::size_t index);

// The open commands before the end of `text`, innermost first: the
// commands that close ("..") opened and not yet closed.
QStringList openCommands(QStringView text);

} // namespace tesselvo
