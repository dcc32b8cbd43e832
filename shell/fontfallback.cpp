/*
 * Builds a QFont whose family list starts with the requested face, then falls back on a list of
 * faces in a matching style, and finally on a general Chinese face.
 */
#include "shell/fontfallback.h"

#include <QStringList>

namespace tesselvo {

namespace {

const QStringList &kaiFaces()
{
    static const QStringList faces {QStringLiteral("AR PL UKai CN"), QStringLiteral("KaiTi"),
                                    QStringLiteral("STKaiti"), QStringLiteral("楷体")};
    return faces;
}

const QStringList &songFaces()
{
    static const QStringList faces {QStringLiteral("AR PL UMing CN"), QStringLiteral("SimSun"),
                                    QStringLiteral("STSong"), QStringLiteral("Songti SC")};
    return faces;
}

} // namespace

QFont namedFont(const QString &face, int pixelSize, bool bold)
{
    QStringList families {face};
    // Only 宋体 selects the song list; any other face, including one not in either list, falls back
    // on the kai faces.
    families += face == QStringLiteral("宋体") ? songFaces() : kaiFaces();
    // Whatever Chinese face the system has, rather than boxes.
    families << QStringLiteral("WenQuanYi Micro Hei");
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace tesselvo
