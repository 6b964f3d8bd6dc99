// A text label: text, text colour, sorting layer and order. Font, size and alignment come from
// its template. A label may carry a dark outline (copies of the text drawn around and below it)
// so that it reads on a bright button face.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/scene/Component.h"

namespace platform {
class Renderer;
class TextRenderer;
}  // namespace platform

class UILabel final : public platform::Component {
public:
    // Scene data: the outline's width in world units (0: none) and its colour.
    float OutlineWidth = 0.0f;
    platform::Color OutlineColor{0.0f, 0.0f, 0.0f, 1.0f};

    void Awake() override;

    void SetText(const std::string& text);
    // Empties it and lets its words go now (its outline's too): see TextRenderer::LetGo.
    void LetGo();
    void SetColor(platform::Color color);
    void SetSortingLayer(const std::string& layerName);
    void SetSortingOrder(int order);
    // Hidden now, shown later in the scene: its words are made with the scene (its outline
    // draws the same words).
    void SetShownLater();
    // The texts it may show later: a window keeps a texture ready for the largest of their lines
    // (its outline draws the same words).
    void SetLaterTexts(std::vector<std::string> texts);
    // Its words are made for their drawn size times this (its outline's too): see
    // TextRenderer::SetScaleAhead.
    void SetScaleAhead(float ratio);
    // Multiplies the label's own opacity, outline included: a sheet fading in or out.
    void SetOpacity(float opacity);

private:
    // Screens set a label up right after creating it, possibly before it has woken.
    void FindText();
    // Calls `f` on the label's text and on each copy its outline draws.
    template <typename F>
    void EachText(F f);
    void MakeOutline();
    void Paint();

    // One text renderer is both: drawn on a layer, and holding the text and its colour.
    platform::Renderer* _meshRenderer = nullptr;
    platform::TextRenderer* _textMesh = nullptr;
    std::vector<platform::TextRenderer*> _outline;
    platform::Color _color = platform::Color::White();
    float _opacity = 1.0f;
};
