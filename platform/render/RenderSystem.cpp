// Frame assembly: renderer collection, sorting, emission and visibility notices.
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {
namespace {
std::vector<Renderer*>& All() {
    static std::vector<Renderer*> renderers;
    return renderers;
}
bool g_nameAhead = false;

// What the renderers will show later, added to the list's pictures to make ready.
void NameAhead(DrawList& out, const Affine2D& toScreen, float ppu) {
    static DrawList ahead;
    ahead.Clear();
    ahead.width = out.width;
    ahead.height = out.height;
    FrameBuilder builder(ahead);
    for (Renderer* r : All()) {
        r->EmitAhead(builder, toScreen, ppu,
                     !(r->Enabled() && r->GetGameObject().ActiveInHierarchy()));
    }
    for (const DrawBatch& batch : ahead.batches) {
        out.offScreen.push_back(batch.texture);
    }
    out.offScreen.insert(out.offScreen.end(), ahead.offScreen.begin(), ahead.offScreen.end());
    out.spares.insert(out.spares.end(), ahead.spares.begin(), ahead.spares.end());
}
}  // namespace

void RenderSystem::NameAheadNextFrame() {
    g_nameAhead = true;
}

void RenderSystem::Register(Renderer* renderer) {
    All().push_back(renderer);
}

void RenderSystem::Unregister(Renderer* renderer) {
    std::erase(All(), renderer);
}

void RenderSystem::BuildFrame(DrawList& out) {
    out.Clear();
    out.width = Screen::Width();
    out.height = Screen::Height();
    // While a scene is being built over several frames its camera is not set up yet: the kept
    // objects (the closed curtain) are drawn as the last camera drawn showed them.
    struct View {
        Color clear;
        Affine2D toScreen;
        float ppu = 0.0f;
    };
    static std::optional<View> last;
    const Camera* camera = Camera::Main();
    if (!SceneManager::Loading() || !last) {
        if (camera == nullptr) {
            out.clear = Color::Black();
            last.reset();
            return;
        }
        last = View{camera->BackgroundColor(), camera->WorldToScreen(), camera->PixelsPerUnit()};
    }
    out.clear = last->clear;
    const Affine2D toScreen = last->toScreen;
    const float ppu = last->ppu;

    static std::vector<Renderer*> drawn;
    drawn.clear();
    for (Renderer* r : All()) {
        const GameObject& o = r->GetGameObject();
        if (o.IsLoading()) {
            continue;  // not drawn before its scene is up
        }
        if (r->Enabled() && o.ActiveInHierarchy()) {
            drawn.push_back(r);
        } else {
            r->SetWasVisible(false);  // hidden renderers leave the view silently
        }
    }
    std::sort(drawn.begin(), drawn.end(), [](const Renderer* a, const Renderer* b) {
        if (a->SortingLayerIndex() != b->SortingLayerIndex()) {
            return a->SortingLayerIndex() < b->SortingLayerIndex();
        }
        if (a->SortingOrder() != b->SortingOrder()) {
            return a->SortingOrder() < b->SortingOrder();
        }
        return a->Sequence() < b->Sequence();
    });

    FrameBuilder builder(out);
    static std::vector<Renderer*> leftView;
    leftView.clear();
    const auto w = static_cast<float>(out.width), h = static_cast<float>(out.height);
    for (Renderer* r : drawn) {
        r->Emit(builder, toScreen, ppu);
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const bool visible =
            builder.TakeBounds(x0, y0, x1, y1) && x1 >= 0.0f && y1 >= 0.0f && x0 <= w && y0 <= h;
        if (r->WasVisible() && !visible) {
            leftView.push_back(r);
        }
        r->SetWasVisible(visible);
    }
    // A scene built over several frames names its pictures on its own first frame, once it is up.
    if (g_nameAhead && !SceneManager::Loading()) {
        g_nameAhead = false;
        NameAhead(out, toScreen, ppu);
    }
    for (Renderer* r : leftView) {
        GameObject& o = r->GetGameObject();
        const size_t count = o.Components().size();
        for (size_t i = 0; i < count && i < o.Components().size(); ++i) {
            o.Components()[i]->OnBecameInvisible();
        }
    }
}

void RenderSystem::Prepare(const GameObject& object) {
    const Camera* camera = Camera::Main();
    if (camera == nullptr || !object.ActiveInHierarchy()) {
        return;
    }
    static DrawList scratch;
    scratch.Clear();
    scratch.width = Screen::Width();
    scratch.height = Screen::Height();
    FrameBuilder builder(scratch);
    const Affine2D toScreen = camera->WorldToScreen();
    for (const auto& c : object.Components()) {
        if (auto* r = dynamic_cast<Renderer*>(c.get()); r != nullptr && r->Enabled()) {
            r->Emit(builder, toScreen, camera->PixelsPerUnit());
        }
    }
}

}  // namespace platform
