/*
 * A static name is kept in a function; exit empties it and frees its memory.
 */
#include "programexit.h"

namespace tesselvo {

QString &appName()
{
    static QString name;
    return name;
}

void onProgramExit()
{
    appName().clear();
    appName().squeeze();
}

} // namespace tesselvo
