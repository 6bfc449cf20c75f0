// Pixel-by-pixel comparison of two pictures with a per-channel tolerance, for
// golden-image tests: anti-aliasing and font hinting move channel values a
// little, layout and text changes move them a lot.
#include "tools/uiauto/UiAuto.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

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

namespace {

struct Rgb {
    int r, g, b;
};
Rgb FromPixel(uint32_t px) {
    return {static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF), static_cast<int>(px & 0xFF)};
}
Rgb FromColorRef(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }
int Distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// Whether each channel of p lies between those of a and b (within
// `tolerance`): a blend of the two. Each channel on its own, since
// anti-aliasing with sub-pixels gives each channel its own share.
bool Between(Rgb p, Rgb a, Rgb b, int tolerance) {
    auto within = [tolerance](int v, int x, int y) {
        return v >= std::min(x, y) - tolerance && v <= std::max(x, y) + tolerance;
    };
    return within(p.r, a.r, b.r) && within(p.g, a.g, b.g) && within(p.b, a.b, b.b);
}

}  // namespace

ForeignPixels FindForeignPixels(const Image& img, const std::vector<COLORREF>& scheme,
                                const std::vector<COLORREF>& alone, const std::vector<RECT>& excluded, int tolerance) {
    std::vector<Rgb> colours;
    for (COLORREF c : scheme) {
        const Rgb rgb = FromColorRef(c);
        bool known = false;
        for (const Rgb& k : colours) known = known || Distance(k, rgb) == 0;
        if (!known) colours.push_back(rgb);
    }
    std::unordered_map<uint32_t, bool> verdicts;  // a picture has few distinct colours
    auto keeps = [&](uint32_t px) {
        const auto found = verdicts.find(px & 0xFFFFFF);
        if (found != verdicts.end()) return found->second;
        const Rgb p = FromPixel(px);
        bool ok = false;
        for (COLORREF c : alone) ok = ok || Distance(p, FromColorRef(c)) <= tolerance;
        for (size_t i = 0; i < colours.size() && !ok; ++i) {
            for (size_t j = i; j < colours.size() && !ok; ++j) ok = Between(p, colours[i], colours[j], tolerance);
        }
        verdicts.emplace(px & 0xFFFFFF, ok);
        return ok;
    };
    ForeignPixels out;
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            const POINT pt{x, y};
            bool skip = false;
            for (const RECT& rc : excluded) skip = skip || PtInRect(&rc, pt);
            if (skip) continue;
            ++out.looked;
            const uint32_t px = img.px[static_cast<size_t>(y) * static_cast<size_t>(img.w) + static_cast<size_t>(x)];
            if (keeps(px)) continue;
            if (out.count++ == 0) {
                out.first = pt;
                out.colour = px;
            }
        }
    }
    return out;
}

}  // namespace uiauto
