// A text label: text, text colour, sorting layer and order. Font, size and alignment come from
// its template.
#pragma once

#include <string>

#include "platform/core/Color.h"
#include "platform/scene/Component.h"

namespace platform {
class Renderer;
class TextRenderer;
}  // namespace platform

class UILabel final : public platform::Component {
public:
    void Awake() override;

    void SetText(const std::string& text);
    void SetColor(platform::Color color);
    void SetSortingLayer(const std::string& layerName);
    void SetSortingOrder(int order);

private:
    // Screens set a label up right after creating it, possibly before it has woken.
    void FindText();

    // One text renderer is both: drawn on a layer, and holding the text and its colour.
    platform::Renderer* _meshRenderer = nullptr;
    platform::TextRenderer* _textMesh = nullptr;
};
