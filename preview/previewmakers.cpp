/*
 * Builds the makers the live preview and the handbook are given; each maker asks
 * browserEngineRefusal every time it makes a window or view, and makes the refusing kind, carrying
 * the reason, when it answers.
 */
#include "preview/previewmakers.h"

#include "preview/browserengine.h"
#include "preview/refusedviews.h"
#include "preview/webexampleview.h"
#include "preview/webpreviewwindow.h"

namespace tesselvo {

LivePreview::WindowMaker previewWindowMaker(Platform &platform)
{
    // The platform is captured by reference, so it must outlive every call of this maker.
    return [&platform](QWidget *owner) -> PreviewWindow * {
        if (const std::optional<QString> why = browserEngineRefusal())
            return new RefusedPreviewWindow(*why, owner);
        return new WebPreviewWindow(platform, owner);
    };
}

ExampleViewMaker exampleViewMaker()
{
    return [](QWidget *parent) -> ExampleView * {
        if (const std::optional<QString> why = browserEngineRefusal())
            return new RefusedExampleView(*why, parent);
        return new WebExampleView(parent);
    };
}

} // namespace tesselvo
