// Pixel-by-pixel comparison of two pictures with a per-channel tolerance, for
// golden-image tests: anti-aliasing and font hinting move channel values a
// little, layout and text changes move them a lot.
#include "tools/uiauto/UiAuto.h"

#include <algorithm>
#include <cstdlib>

namespace uiauto {

ImageDiff Compare(const Image& a, const Image& b, int channelTolerance) {
    ImageDiff d;
    if (a.w != b.w || a.h != b.h || a.px.size() != b.px.size()) {
        d.sizeMismatch = true;
        return d;
    }
    d.total = a.px.size();
    for (size_t i = 0; i < a.px.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int ca = static_cast<int>((a.px[i] >> shift) & 0xFF);
            const int cb = static_cast<int>((b.px[i] >> shift) & 0xFF);
            worst = std::max(worst, std::abs(ca - cb));
        }
        d.maxChannelDelta = std::max(d.maxChannelDelta, worst);
        if (worst > channelTolerance) ++d.differing;
    }
    return d;
}

}  // namespace uiauto
