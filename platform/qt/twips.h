#pragma once
// The windows and dialogs are laid out in twips (1/1440 inch), the unit of their forms, and
// shown at 96 dots an inch: 15 twips a pixel.

namespace kelvara {

inline constexpr int kTwipsPerPixel = 15;

// The nearest whole pixel (a remainder of 8 twips or more rounds up; 15 is odd, so there is no
// tie), symmetric about zero.
constexpr int twips_to_pixels(int twips) {
  return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                    : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

}  // namespace kelvara
