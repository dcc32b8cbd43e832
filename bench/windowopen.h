#pragma once

#include <QStringList>

// A size from /proc/self/status, in MiB (VmHWM: the peak resident size so
// far; VmRSS: the resident size now).
double statusMiB(const char *field);

// The CSV columns of measureInWindow's row.
extern const char kWindowHeader[];

// Opens the files at `paths` one after the other in one window, as a person
// does, in the program's own window on the desktop's display (a window
// manager running): Ctrl+O, the path typed into Qt's file dialog and
// Return, each a key of the display's own, sent by xdotool. Each open is
// timed from the Return to the paint that shows the file's name on the
// state line and the new text, its memory is the peak it adds to what the
// window held before, and it ends when the whole text is checked; prints a
// CSV row for each, ending with what Qt alone takes to put the same text
// into a bare document, timed in the same run. The exit status is not 0 when an open could not be
// driven.
int measureInWindow(const QStringList &paths);
