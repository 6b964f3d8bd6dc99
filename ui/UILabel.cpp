// Label set-up, its outline and setters.
#include "ui/UILabel.h"

#include "platform/render/TextRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace {

// The outline's copies: eight around the text and a deeper one below it as its shadow.
constexpr float OUTLINE_OFFSETS[][2] = {{1, 0},        {-1, 0},        {0, 1},
                                        {0, -1},       {0.7f, 0.7f},   {-0.7f, 0.7f},
                                        {0.7f, -0.7f}, {-0.7f, -0.7f}, {0.0f, -2.0f}};

}  // namespace

// The text has to be found first, because the outline copies its font, size and placing.
void UILabel::Awake() {
    FindText();
    MakeOutline();
}

// Does its work once. The template's colour is read only on that first find, so a colour set
// before Awake is not overwritten when Awake calls this again.
void UILabel::FindText() {
    if (_textMesh == nullptr) {
        _textMesh = GetGameObject().GetComponent<platform::TextRenderer>();
        _meshRenderer = _textMesh;
        if (_textMesh != nullptr) {
            _color = _textMesh->GetColor();
        }
    }
}

// Does nothing without a width or a text, or when the copies already exist.
void UILabel::MakeOutline() {
    if (OutlineWidth <= 0.0f || _textMesh == nullptr || !_outline.empty()) {
        return;
    }
    for (const auto& offset : OUTLINE_OFFSETS) {
        platform::GameObject* copy = platform::Scene::CreateGameObject("Outline", &GetGameObject());
        // Offsets are multiples of the width: at 0.05 the shadow copy sits 0.1 below the text. The
        // diagonals use 0.7 on each axis, which keeps them about one width away.
        copy->GetTransform().SetLocalPosition(
            {offset[0] * OutlineWidth, offset[1] * OutlineWidth, 0.0f});
        // Copies are drawn one order below the text, so it stays on top of them.
        _outline.push_back(copy->AddComponent<platform::TextRenderer>(
            platform::TextDef{.text = _textMesh->Text(),
                              .font = _textMesh->Font(),
                              .size = _textMesh->Size(),
                              .alignment = _textMesh->Alignment(),
                              .anchor = _textMesh->Anchor(),
                              .lineSpacing = _textMesh->LineSpacing(),
                              .color = OutlineColor,
                              .layer = _textMesh->SortingLayer(),
                              .order = _textMesh->SortingOrder() - 1}));
    }
    // The copies start at the full outline colour; this applies a text alpha or opacity set before
    // they existed.
    Paint();
}

// Before Awake there are no copies, so only the main text is reached; MakeOutline later takes over
// its current words.
template <typename F>
void UILabel::EachText(F f) {
    FindText();
    if (_textMesh != nullptr) {
        f(*_textMesh);
    }
    for (platform::TextRenderer* copy : _outline) {
        f(*copy);
    }
}

void UILabel::SetText(const std::string& text) {
    EachText([&](platform::TextRenderer& t) { t.SetText(text); });
}

void UILabel::LetGo() {
    EachText([](platform::TextRenderer& t) { t.LetGo(); });
}

void UILabel::SetShownLater() {
    FindText();
    if (_textMesh != nullptr) {
        _textMesh->SetShownLater(true);
    }
}

void UILabel::SetLaterTexts(std::vector<std::string> texts) {
    FindText();
    if (_textMesh != nullptr) {
        _textMesh->SetLaterTexts(std::move(texts));
    }
}

void UILabel::SetScaleAhead(float ratio) {
    EachText([&](platform::TextRenderer& t) { t.SetScaleAhead(ratio); });
}

// FindText goes first, or its first run would replace the new colour with the template's.
void UILabel::SetColor(platform::Color color) {
    FindText();
    _color = color;
    Paint();
}

// Held apart from the colour's alpha, so a fade can return to 1 without losing a half-transparent
// label's own alpha.
void UILabel::SetOpacity(float opacity) {
    FindText();
    _opacity = opacity;
    Paint();
}

void UILabel::Paint() {
    if (_textMesh != nullptr) {
        _textMesh->SetColor({_color.r, _color.g, _color.b, _color.a * _opacity});
    }
    // The outline fades with the text it belongs to, so a greyed-out label loses it too.
    for (platform::TextRenderer* copy : _outline) {
        copy->SetColor(
            {OutlineColor.r, OutlineColor.g, OutlineColor.b, OutlineColor.a * _color.a * _opacity});
    }
}

void UILabel::SetSortingLayer(const std::string& layerName) {
    FindText();
    if (_meshRenderer != nullptr) {
        _meshRenderer->SetSortingLayer(layerName);
    }
    for (platform::TextRenderer* copy : _outline) {
        copy->SetSortingLayer(layerName);
    }
}

// Keeps the copies one order under the text, as MakeOutline set them.
void UILabel::SetSortingOrder(int order) {
    FindText();
    if (_meshRenderer != nullptr) {
        _meshRenderer->SetSortingOrder(order);
    }
    for (platform::TextRenderer* copy : _outline) {
        copy->SetSortingOrder(order - 1);
    }
}
