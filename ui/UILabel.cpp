// Label set-up and setters.
#include "ui/UILabel.h"

#include "platform/render/TextRenderer.h"
#include "platform/scene/GameObject.h"

void UILabel::Awake() {
    FindText();
}

void UILabel::FindText() {
    if (_textMesh == nullptr) {
        _textMesh = GetGameObject().GetComponent<platform::TextRenderer>();
        _meshRenderer = _textMesh;
    }
}

void UILabel::SetText(const std::string& text) {
    FindText();
    if (_textMesh != nullptr) {
        _textMesh->SetText(text);
    }
}

void UILabel::SetColor(platform::Color color) {
    FindText();
    if (_textMesh != nullptr) {
        _textMesh->SetColor(color);
    }
}

void UILabel::SetSortingLayer(const std::string& layerName) {
    FindText();
    if (_meshRenderer != nullptr) {
        _meshRenderer->SetSortingLayer(layerName);
    }
}

void UILabel::SetSortingOrder(int order) {
    FindText();
    if (_meshRenderer != nullptr) {
        _meshRenderer->SetSortingOrder(order);
    }
}
