// A colour of 8-bit red, green and blue.
#pragma once

#include <cstdint>

namespace ui {

struct Color {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;

    // From a 0xRRGGBB value (&h0000FF is blue).
    static constexpr Color FromHex(std::uint32_t rgb)
    {
        return Color{std::uint8_t((rgb >> 16) & 0xFF), std::uint8_t((rgb >> 8) & 0xFF), std::uint8_t(rgb & 0xFF)};
    }
    constexpr std::uint32_t Hex() const { return (std::uint32_t(Red) << 16) | (std::uint32_t(Green) << 8) | Blue; }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// Components outside 0..255 are clamped.
constexpr Color RGB(int red, int green, int blue)
{
    auto c = [](int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return Color{c(red), c(green), c(blue)};
}

}  // namespace ui
