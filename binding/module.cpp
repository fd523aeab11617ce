// The binding's start, the graphics set-up, the overlay text and the 2D bracket.
#include "binding/module.h"

#include <GL/glew.h>

#include "binding/draw2d.h"
#include "binding/global.h"
#include "binding/hardware_info.h"
#include "binding/mesh_loader.h"
#include "engine/commands/commands.h"
#include "engine/scene/global.h"
#include "framework/graphics.h"

// The framework's graphics flags for the binding's shorthands.
int GraphicsFlagsFor(int flags) {
  // For example, -1 gives 62 and -2 gives 30 (the same buffers without accumulation), while any
  // other value such as 6 passes through unchanged as framework flags.
  if (flags == -1) return GRAPHICS_BACKBUFFER | GRAPHICS_ALPHABUFFER | GRAPHICS_DEPTHBUFFER |
                          GRAPHICS_STENCILBUFFER | GRAPHICS_ACCUMBUFFER;  // 62
  if (flags == -2) return GRAPHICS_BACKBUFFER | GRAPHICS_ALPHABUFFER | GRAPHICS_DEPTHBUFFER |
                          GRAPHICS_STENCILBUFFER;  // 30
  return flags;
}

// Modes 0 and 1 open with a colour depth (the desktop's for 0); any other mode in a window.
int GraphicsDepthFor(int depth, int mode) {
  // For example, mode 2 with depth 32 gives 0, mode 1 with depth 0 gives the desktop depth, and
  // mode 1 with depth 16 keeps 16.
  if (mode != 0 && mode != 1) return 0;
  return depth == 0 ? GetDesktopDepth() : depth;
}

int InitEngineModule() {
  static bool done = false;
  // Later calls return 0 without work, so each module set-up below runs once, in this order.
  if (done) return 0;
  done = true;
  InitRuntimeModule();
  InitGL2DDriverModule();
  InitStringModule();
  InitMapModule();
  InitMeshLoaderModule();
  InstallEntityRetirement();
  InitBmpLoaderModule();
  InitPngLoaderModule();
  InitJpgLoaderModule();
  THardwareInfo::ReadDesktop();
  return 0;
}

int InitGraphics3D(int width, int height, int depth, int mode, int rate, int flags, int on_canvas) {
  // The shorthands are resolved first, so TGlobal stores the final flags-free values, e.g. the
  // desktop depth for mode 0 with depth 0.
  flags = GraphicsFlagsFor(flags);
  depth = GraphicsDepthFor(depth, mode);
  // The globals are initialised before the five values are written through their pointers.
  TGlobal::InitGlobals();
  *TGlobal::width = width;
  *TGlobal::height = height;
  *TGlobal::depth = depth;
  *TGlobal::mode = mode;
  *TGlobal::rate = rate;
  SetGraphicsDriver(GetGL2DDriver(), flags);
  // With on_canvas set, no context is made here and graphics_context keeps its former value,
  // though the driver is still set.
  if (on_canvas == 0) TGlobal::graphics_context = CreateGraphics(width, height, depth, rate, flags);
  TGlobal::GraphicsInit();
  commands::Graphics3D(width, height, depth, mode, rate);
  return 0;
}

void DrawOverlayText(int x, int y, const std::string& text) {
  // Texture unit 0 is selected only when VBO support is reported.
  if (THardwareInfo::VBOSupport) {
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glDisable(GL_LIGHTING);
  glColor3f(1, 1, 1);
  // Blending is on only while the text is drawn; afterwards lighting is switched on and 2D
  // texturing off, whatever they were before.
  glEnable(GL_BLEND);
  GLDrawText(text, x, y);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
}

// Free functions that forward to TKorv2D's static brackets.
void BeginVell2D() { TKorv2D::BeginVell2D(); }
void EndVell2D() { TKorv2D::EndVell2D(); }
void BeginMini2D() { TKorv2D::BeginMini2D(); }
void EndMini2D() { TKorv2D::EndMini2D(); }
