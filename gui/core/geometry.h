// Rectangles, points and colours in window pixels.
#pragma once

#include <algorithm>
#include <cstdint>

namespace gui {

struct CPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Left and top inclusive, right and bottom exclusive: 51, 27, 139, 115 is
// 88 by 88 pixels.
struct CRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool intersects(const CRect& r) const
    {
        return !empty() && !r.empty() && r.left < right && left < r.right && r.top < bottom && top < r.bottom;
    }
    CRect intersection(const CRect& r) const
    {
        return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right), std::min(bottom, r.bottom)};
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    CRect united(const CRect& r) const
    {
        if (empty())
            return r;
        if (r.empty())
            return *this;
        return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom)};
    }
    bool operator==(const CRect&) const = default;
};

struct CColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
    bool operator==(const CColor&) const = default;
};

inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};

} // namespace gui
