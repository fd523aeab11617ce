// Framework graphics over the test's own GL context, so that framework 2D drawing and overlay text
// run on it as they do on a window. For test binaries that link the framework.
#pragma once

#include <memory>

#include "framework/graphics.h"
#include "framework/platform/video.h"
#include "support/gl_context.h"

namespace testgl {

class CurrentContextSurface : public GraphicsSurface {
 public:
  bool MakeCurrent() override { return true; }
  void Swap(int) override {}
  int Width() const override { return kSurfaceWidth; }
  int Height() const override { return kSurfaceHeight; }
};

// A canvas (flags 62) at 60 Hz over the current context.
inline TGraphicsPtr CurrentContextGraphics() {
  return std::make_shared<TGraphics>(std::make_unique<CurrentContextSurface>(), 0, 60, 62);
}

}  // namespace testgl
