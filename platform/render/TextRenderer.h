// Text drawn in the world: lines split at '\n', a size in world units, alignment and colour.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/render/Renderer.h"

namespace platform {

enum class TextAlignment { LEFT, CENTER, RIGHT };
enum class TextAnchor { TOP, MIDDLE, BOTTOM };

inline constexpr const char* FONT_TITLE = "Dosis-ExtraBold";
inline constexpr const char* FONT_BODY = "Lato-Black";

struct TextDef final {
    std::string text;
    std::string font = FONT_BODY;
    float size = 0.5f;  // height of one line in world units
    TextAlignment alignment = TextAlignment::CENTER;
    TextAnchor anchor = TextAnchor::MIDDLE;
    float lineSpacing = 1.0f;
    Color color = Color::White();
    std::string layer = "UI";
    int order = 0;
};

class TextRenderer final : public Renderer {
public:
    TextRenderer() = default;
    explicit TextRenderer(const TextDef& def);

    const std::string& Text() const { return _text; }
    void SetText(std::string text);
    const std::string& Font() const { return _font; }
    void SetFont(std::string font);
    float Size() const { return _size; }
    void SetSize(float worldUnits) { _size = worldUnits; }
    TextAlignment Alignment() const { return _alignment; }
    void SetAlignment(TextAlignment a) { _alignment = a; }
    TextAnchor Anchor() const { return _anchor; }
    void SetAnchor(TextAnchor a) { _anchor = a; }
    float LineSpacing() const { return _lineSpacing; }
    void SetLineSpacing(float s) { _lineSpacing = s; }
    Color GetColor() const { return _color; }
    void SetColor(Color c) { _color = c; }

    // The text block's size in world units before the object's scale.
    Vec2 LocalSize();

    // Hidden now and shown later in the scene (a panel's words): named by the scene's first
    // frame, as it would be drawn now, so a device makes it with the scene.
    void SetShownLater(bool later) { _shownLater = later; }
    // Empties it and lets the words it showed go now, not once they sit idle: in a window their
    // texture is free at once for the next words (a popup's spare). Its next words wait for
    // their own texture rather than draw these meanwhile.
    void LetGo();
    // Its words are made for their drawn size times this: words growing into a size they settle
    // at (a panel popping in) ask for that size from the start and keep one texture through
    // the growth. 1 draws them at the size they are drawn.
    void SetScaleAhead(float ratio) { _scaleAhead = ratio; }
    // The texts it may show later (a popup's lines for each of its moves): the scene's first
    // frame names the largest of their lines, at its size now, as a spare, so a window keeps a
    // texture ready for the first of them to be made into.
    void SetLaterTexts(std::vector<std::string> texts) { _laterTexts = std::move(texts); }

    void Emit(FrameBuilder& out, const Affine2D& toScreen, float pixelsPerUnit) override;
    void EmitAhead(FrameBuilder& out, const Affine2D& toScreen, float pixelsPerUnit,
                   bool hidden) override;

private:
    struct Line {
        std::string text;
        float width = 0.0f;  // world units at scale 1
        // The last texture request made for this line, kept so a steady frame allocates nothing.
        int pixelSize = 0;
        TextureRequest request{};
    };
    // What a line last drew from a texture that was ready: while its new text or size is
    // being made off the frame, this is drawn instead.
    struct Shown {
        TextureRequest request{};
        int pixelSize = 0;
    };
    void Measure();
    // The pixel size its lines are made at, drawn through `m`.
    int PixelSize(const Affine2D& m) const;
    void NameSpare(FrameBuilder& out, const Affine2D& toScreen);

    std::string _text;
    std::string _font = FONT_BODY;
    float _size = 0.5f;
    TextAlignment _alignment = TextAlignment::CENTER;
    TextAnchor _anchor = TextAnchor::MIDDLE;
    float _lineSpacing = 1.0f;
    Color _color = Color::White();
    std::vector<Line> _lines;
    std::vector<Shown> _shown;  // by line, kept when the text changes
    std::string _fontPath;
    float _measuredSize = -1.0f;
    bool _shownLater = false;
    float _scaleAhead = 1.0f;
    std::vector<std::string> _laterTexts;
};

}  // namespace platform
