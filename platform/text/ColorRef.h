#pragma once
#include <cstdint>

// Colours as the system keeps them: COLORREF values 0x00BBGGRR (red in the lowest byte). They are
// stored in profiles, documents and settings like that; only the painters convert (ColorRefQt.h).
namespace corvanta {

using COLORREF = std::uint32_t;

// As the Windows macros: each component is cut to its lowest 8 bits.
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c)
{
    return static_cast<std::uint8_t>(c & 0xFFu);
}
constexpr std::uint8_t GetGValue(COLORREF c)
{
    return static_cast<std::uint8_t>((c >> 8) & 0xFFu);
}
constexpr std::uint8_t GetBValue(COLORREF c)
{
    return static_cast<std::uint8_t>((c >> 16) & 0xFFu);
}

} // namespace corvanta
