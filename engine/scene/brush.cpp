// Brush colours, effects and names. The bodies that reach into textures (loading a brush,
// setting a slot, comparing) are in engine/render/brush_texture.cpp.
#include "engine/scene/brush.h"

Brush* Brush::CreateBrush(float red, float green, float blue) {
  Brush* brush = new Brush();
  brush->BrushColor(red, green, blue);
  return brush;
}

Brush* Brush::Copy() const { return new Brush(*this); }

void Brush::FreeBrush(Brush* brush) { delete brush; }

void Brush::BrushColor(float r, float g, float b) {
  red = static_cast<float>(r * kColourScale);
  green = static_cast<float>(g * kColourScale);
  blue = static_cast<float>(b * kColourScale);
}

void Brush::BrushAlpha(float a) { alpha = a; }

void Brush::BrushShininess(float s) { shine = s; }

void Brush::BrushBlend(int b) { blend = b; }

void Brush::BrushFX(int f) { fx = f; }

void Brush::NameBrush(const std::string& n) { name = n; }

Texture* Brush::GetBrushTexture(int index) const {
  if (index < 0 || index >= kBrushTextureSlots) return nullptr;
  return tex[index];
}
