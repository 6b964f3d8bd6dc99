// Text layout: lines measured once per change, drawn as one textured quad per line.
#include "platform/render/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/render/Assets.h"
#include "platform/render/RenderDevice.h"
#include "platform/scene/GameObject.h"

namespace platform {
namespace {

// Lines are measured at this pixel size and scaled; glyph widths grow almost linearly.
constexpr int kMeasureSize = 64;
// Line height as a share of the text size (the fonts' own line skip is close to it).
constexpr float kLineHeight = 1.2f;

float Length(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

}  // namespace

TextRenderer::TextRenderer(const TextDef& def)
    : _text(def.text),
      _font(def.font),
      _size(def.size),
      _alignment(def.alignment),
      _anchor(def.anchor),
      _lineSpacing(def.lineSpacing),
      _color(def.color) {
    // The base setter turns the name into an index; an unknown layer is logged and sorts as
    // Default.
    SetSortingLayer(def.layer);
    SetSortingOrder(def.order);
}

void TextRenderer::SetText(std::string text) {
    if (text != _text) {
        _text = std::move(text);
        // Marks the lines as stale for the next Measure. _shown is kept on purpose: Emit goes on
        // drawing the old words until the new texture is ready.
        _measuredSize = -1.0f;
    }
}

// Gives back both the current requests and the last drawn ones, which differ while a new texture
// is still being made. With the text emptied, Emit returns early until SetText brings new words.
void TextRenderer::LetGo() {
    if (RenderDevice* device = Render::Device()) {
        for (const Line& line : _lines) {
            if (line.pixelSize > 0) {
                device->LetGo(line.request);
            }
        }
        for (const Shown& shown : _shown) {
            if (shown.pixelSize > 0) {
                device->LetGo(shown.request);
            }
        }
    }
    _text.clear();
    _lines.clear();
    _shown.clear();
    _measuredSize = -1.0f;
}

void TextRenderer::SetFont(std::string font) {
    if (font != _font) {
        _font = std::move(font);
        // Emit looks the path up again when it finds it empty.
        _fontPath.clear();
        _measuredSize = -1.0f;
    }
}

void TextRenderer::Measure() {
    // Size is the only key checked here, so whatever else changes widths (text, font) must reset
    // _measuredSize. Line spacing needs no reset, as it is applied where heights are computed.
    if (_measuredSize == _size) {
        return;
    }
    _measuredSize = _size;
    _lines.clear();
    size_t start = 0;
    // Runs at least once and keeps empty lines, which count towards the height: "a\n" gives two
    // lines, and an empty text gives one.
    for (;;) {
        const size_t end = _text.find('\n', start);
        Line line;
        line.text = _text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
        }
        // The estimate without a device counts bytes, not characters, at 0.55 of the size each: 10
        // bytes make 352 pixels at size 64, which is 11 units for a text of size 2.
        float widthPx = 0.55f * kMeasureSize * static_cast<float>(line.text.size());
        if (RenderDevice* device = Render::Device(); device != nullptr && !line.text.empty()) {
            widthPx = static_cast<float>(
                device->MeasureText(Assets::FontPath(_font), kMeasureSize, line.text).width);
        }
        line.width = line.text.empty() ? 0.0f : widthPx / kMeasureSize * _size;
        _lines.push_back(std::move(line));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
}

Vec2 TextRenderer::LocalSize() {
    Measure();
    float width = 0.0f;
    for (const Line& l : _lines) {
        width = std::max(width, l.width);
    }
    const float lineAdvance = _size * kLineHeight * _lineSpacing;
    return {width, lineAdvance * static_cast<float>(_lines.size())};
}

// The length of the transformed y axis ignores rotation, so turning text asks for no new size. A
// size of 0.5 at 100 pixels per unit, with _scaleAhead 1, covers 50 pixels and gets bucket 51.
int TextRenderer::PixelSize(const Affine2D& m) const {
    // Render at the pixel size this text covers on screen now (or will settle at), rounded to a
    // bucket.
    const float pixelsPerUnit = Length(m.ApplyVector({0.0f, 1.0f}));
    return std::clamp(PixelBucket(_size * pixelsPerUnit * _scaleAhead), 4, 1024);
}

// Compares the later texts line by line, as each line gets a texture of its own, and names just
// the one with the largest area.
void TextRenderer::NameSpare(FrameBuilder& out, const Affine2D& toScreen) {
    if (_size <= 0.0f) {
        return;
    }
    RenderDevice* device = Render::Device();
    const int pixelSize = PixelSize(toScreen * GetTransform().LocalToWorld());
    const std::string fontPath = Assets::FontPath(_font);
    std::string largest;
    TextSize most;
    for (const std::string& text : _laterTexts) {
        size_t start = 0;
        for (;;) {
            const size_t end = text.find('\n', start);
            const std::string line =
                text.substr(start, end == std::string::npos ? end : end - start);
            // Without a device, the estimate a line is drawn with.
            TextSize size{static_cast<int>(0.55f * static_cast<float>(pixelSize * line.size())),
                          static_cast<int>(kLineHeight * static_cast<float>(pixelSize))};
            if (device != nullptr && !line.empty()) {
                size = device->MeasureText(fontPath, pixelSize, line);
            }
            // Multiplied in 64 bits so large sizes can't overflow. On a tie the earlier line
            // stays.
            if (static_cast<int64_t>(size.width) * size.height >
                static_cast<int64_t>(most.width) * most.height) {
                most = size;
                largest = line;
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    if (!largest.empty()) {
        TextureRequest spare{TextureRequest::Kind::Text,
                             TextCache::Intern(_font, pixelSize, largest), most.width, most.height};
        spare.words = TextCache::Get(spare.asset).words;
        out.AddSpare(spare);
    }
}

void TextRenderer::EmitAhead(FrameBuilder& out, const Affine2D& toScreen, float pixelsPerUnit,
                             bool hidden) {
    // Spares are named even for a visible text, since its later words are not in the frame either.
    if (!_laterTexts.empty()) {
        NameSpare(out, toScreen);
    }
    if (!hidden || !_shownLater) {
        return;
    }
    // Named opaque: words waiting to fade in are made all the same.
    const Color color = _color;
    // Emit returns at once at zero alpha, so the colour is raised for the call and put back after
    // it.
    _color.a = 1.0f;
    Emit(out, toScreen, pixelsPerUnit);
    _color = color;
}

void TextRenderer::Emit(FrameBuilder& out, const Affine2D& toScreen, float) {
    // A zero size must stop here, because the steps below divide by _size.
    if (_text.empty() || _color.a <= 0.0f || _size <= 0.0f) {
        return;
    }
    Measure();
    const Affine2D m = toScreen * GetTransform().LocalToWorld();
    const int pixelSize = PixelSize(m);
    const float lineAdvance = _size * kLineHeight * _lineSpacing;
    const float blockHeight = lineAdvance * static_cast<float>(_lines.size());
    // The y of the block's top edge, with y pointing up from the anchor. Three lines with an
    // advance of 1.2 make a block of 3.6; MIDDLE starts at 1.8, so the line tops lie at 1.8, 0.6
    // and -0.6.
    float top = 0.0f;
    switch (_anchor) {
        case TextAnchor::TOP:
            top = 0.0f;
            break;
        case TextAnchor::MIDDLE:
            top = blockHeight * 0.5f;
            break;
        case TextAnchor::BOTTOM:
            top = blockHeight;
            break;
    }
    RenderDevice* device = Render::Device();
    if (_fontPath.empty()) {
        _fontPath = Assets::FontPath(_font);
    }
    // Matched to lines by index and only grown here; entries beyond a shortened text stay until
    // LetGo.
    if (_shown.size() < _lines.size()) {
        _shown.resize(_lines.size());
    }
    for (size_t i = 0; i < _lines.size(); ++i) {
        Line& line = _lines[i];
        const float lineTop = top - lineAdvance * static_cast<float>(i);
        // An empty line draws nothing but keeps its place, as lineTop comes from the index.
        if (line.text.empty()) {
            continue;
        }
        float x0 = 0.0f;
        switch (_alignment) {
            case TextAlignment::LEFT:
                x0 = 0.0f;
                break;
            case TextAlignment::CENTER:
                x0 = -line.width * 0.5f;
                break;
            case TextAlignment::RIGHT:
                x0 = -line.width;
                break;
        }
        // True for a line not yet requested at this size, such as after a zoom crosses into
        // another bucket.
        if (line.pixelSize != pixelSize) {
            // Measured and interned once per size; a steady frame only reuses the request.
            TextSize size{static_cast<int>(line.width / _size * static_cast<float>(pixelSize)),
                          static_cast<int>(kLineHeight * static_cast<float>(pixelSize))};
            if (device != nullptr) {
                size = device->MeasureText(_fontPath, pixelSize, line.text);
            }
            line.pixelSize = pixelSize;
            line.request = TextureRequest{TextureRequest::Kind::Text,
                                          TextCache::Intern(_font, pixelSize, line.text),
                                          size.width, size.height};
            line.request.words = TextCache::Get(line.request.asset).words;
        }
        // A line whose texture is still being made draws the last one it drew, at that one's
        // own size and proportions; a line that never drew waits.
        Shown& shown = _shown[i];
        const TextureRequest* request = &line.request;
        int drawnSize = pixelSize;
        // Asked again each frame, so the line changes to its own texture as soon as that is ready.
        if (device == nullptr || device->Ready(line.request)) {
            shown = Shown{line.request, pixelSize};
        } else if (shown.pixelSize > 0) {
            request = &shown.request;
            drawnSize = shown.pixelSize;
        } else {
            continue;
        }
        const TextSize px{request->width, request->height};
        // The line's texture keeps its own proportions; its height sets the scale.
        const float unitPerPixel = _size / static_cast<float>(drawnSize);
        // Dividing by the drawn size cancels the bucket's rounding: a 204 pixel wide texture made
        // at 51 for size 0.5 is 2 units wide.
        const float w = static_cast<float>(px.width) * unitPerPixel;
        const float h = static_cast<float>(px.height) * unitPerPixel;
        // x0 was worked out from the new line's width; the earlier picture has its own, so it is
        // aligned afresh.
        if (request != &line.request) {
            x0 = _alignment == TextAlignment::LEFT     ? 0.0f
                 : _alignment == TextAlignment::CENTER ? -w * 0.5f
                                                       : -w;
        }
        const float x1 = x0 + w;
        // Centres the texture in its line: an advance of 1.2 and a height of 1.0 leave 0.1 above
        // and below.
        const float yTop = lineTop - (lineAdvance - h) * 0.5f;
        const float yBottom = yTop - h;
        const Vec3 corners[4] = {m.Apply({x0, yBottom}), m.Apply({x1, yBottom}),
                                 m.Apply({x1, yTop}), m.Apply({x0, yTop})};
        out.AddQuad(*request, corners, {0, 1, 1, 0}, {1, 1, 0, 0}, _color);
    }
}

}  // namespace platform
