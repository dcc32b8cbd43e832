#pragma once

class QCoreApplication;

namespace tesselvo {

// The program speaks Chinese, so Qt's own windows do too, whatever the
// system's language: the default locale becomes the user's Chinese variant
// when the system runs in one, otherwise Simplified Chinese (it names the
// kinds of files from the MIME database and writes numbers and dates), and
// Qt's own translation is loaded for it, with the few words it lacks.
void installQtChinese(QCoreApplication &app);

} // namespace tesselvo
