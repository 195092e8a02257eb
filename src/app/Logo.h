#pragma once

#include <array>
#include <cstdint>

#include <wx/bitmap.h>

namespace fennick {

// The logo: a fennec's head, 64 x 48 pixels, one bit per pixel, rows of eight bytes,
// most significant bit leftmost, 1 = black.
class Logo {
  public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr int kBytesPerRow = kWidth / 8;
    static constexpr std::size_t kBytes = kBytesPerRow * kHeight;

    static const std::array<std::uint8_t, kBytes>& picture();

    // The picture drawn into a bitmap: white background, black set pixels.
    static wxBitmap makeBitmap();
};

}  // namespace fennick
