// The image codecs behind the pixmap loaders, one per library: PNG over libpng, JPEG over
// libjpeg, BMP and TGA over stb_image (run-length BMP over our own reader in codecs/), and stb's
// resizer. Each loader reads from memory, checks
// the image's size against kMaxPixmapSide before allocating, and gives no object for anything
// it cannot read.
#pragma once

#include <cstdint>
#include <span>

#include "framework/pixmap.h"

TPixmapPtr LoadPngPixmap(std::span<const uint8_t> bytes);
TPixmapPtr LoadJpgPixmap(std::span<const uint8_t> bytes);
TPixmapPtr LoadBmpPixmap(std::span<const uint8_t> bytes);
TPixmapPtr LoadTgaPixmap(std::span<const uint8_t> bytes);

// Bilinear resampling of 8-bit channels between two tightly packed images.
void ResizeBilinear(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, int channels);
