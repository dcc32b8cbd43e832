#pragma once

#include "preview/exampleview.h"
#include "preview/livepreview.h"

namespace tesselvo {

class Platform;

// The preview's window and the handbook's drawings as the program makes
// them: drawn by the browser engine, or, where it may not start
// (browserEngineRefusal), windows that say why.
LivePreview::WindowMaker previewWindowMaker(Platform &platform);
ExampleViewMaker exampleViewMaker();

} // namespace tesselvo
