#pragma once

// Positions and sizes in twips over pixels. A value set in twips reads back as set as long as
// the pixel it gave has not moved, so that code which places a window at 500 twips finds it
// there, although 500 twips fall between two pixels.

#include <QtGlobal>

#include <cmath>
#include <optional>

namespace forms::detail
{

class TwipsCoordinate
{
public:
    /// The twips of `pixels`.
    int read(int pixels, double twipsPerPixel) const
    {
        if (set_ && set_->pixels == pixels && set_->twipsPerPixel == twipsPerPixel)
            return set_->twips;
        return int(std::lround(pixels * twipsPerPixel));
    }
    /// The pixels of `twips`, remembered with them.
    int write(int twips, double twipsPerPixel)
    {
        const int pixels = int(std::lround(twips / twipsPerPixel));
        set_ = Entry{twips, pixels, twipsPerPixel};
        return pixels;
    }

private:
    struct Entry {
        int twips;
        int pixels;
        double twipsPerPixel;
    };
    std::optional<Entry> set_;
};

struct TwipsRect {
    TwipsCoordinate left, top, width, height;
};

} // namespace forms::detail
