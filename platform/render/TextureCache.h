// The textures a render device keeps, by the request they were made for, with what they cost and
// when a frame last drew them, and the one rule every device follows for what to rasterize:
// - a picture asked for at a size no larger than one already made (down to a quarter of it on
//   each axis) is drawn from that texture, scaled by the GPU, so a sprite that shrinks, pulses or
//   fades never asks for a new one; so is a line of text from a larger size of the same words in
//   the same font (down to half), so a popup's words pulsing through their sizes keep one;
// - a new size of a picture makes the smaller sizes it now covers redundant: they go at once;
// - a scene's textures stay for the scene (they go when it ends, or when a scene holds very many
//   and some sit idle), and the sizes it held are remembered: the next visit of the scene makes
//   them ahead, before its first frame, so nothing it drew the last time is rasterized in play.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/RenderDevice.h"

namespace platform {

// How much larger than asked a picture or a line of text that is still growing is made: 2^(1/4).
inline constexpr double GROWING_STEP = 1.189207115;

struct TextureRequestHash final {
    size_t operator()(const TextureRequest& r) const {
        size_t h = static_cast<size_t>(r.asset) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<size_t>(r.kind) + (h << 6) + (h >> 2);
        h ^= static_cast<size_t>(r.width) * 0x85EBCA6Bu + (h << 6) + (h >> 2);
        h ^= static_cast<size_t>(r.height) * 0xC2B2AE35u + (h << 6) + (h >> 2);
        h ^= static_cast<size_t>(r.cropX) * 0x27D4EB2Fu + static_cast<size_t>(r.cropY) + (h << 6) +
             (h >> 2);
        return h;
    }
};

// Whether a texture made for `made` can draw `wanted`: the same whole picture (or the same words
// in the same font), at least as large on each axis and at most kCoverRatio times larger (further
// down, linear filtering would shimmer), kTextCoverRatio for text, whose thin strokes would break.
inline constexpr int kCoverRatio = 4;
inline constexpr int kTextCoverRatio = 2;
inline bool Covers(const TextureRequest& made, const TextureRequest& wanted) {
    if (made.kind != wanted.kind || made.Cropped() || wanted.Cropped()) {
        return false;
    }
    const bool sprite = made.kind == TextureRequest::Kind::Sprite;
    if (sprite ? made.asset != wanted.asset : (made.words == 0 || made.words != wanted.words)) {
        return false;
    }
    const int ratio = sprite ? kCoverRatio : kTextCoverRatio;
    return made.width >= wanted.width && made.height >= wanted.height &&
           made.width <= ratio * wanted.width && made.height <= ratio * wanted.height;
}

// `Handle` is the device's own texture (a pointer or a GL name); its empty value marks a request
// that failed once, so it is not tried again every frame.
template <typename Handle>
class TextureCache final {
public:
    // Textures idle for this many frames go once the cache holds more than kManyTextures.
    static constexpr uint64_t kIdleFrames = 600;
    static constexpr size_t kManyTextures = 768;
    // Lines of text idle for this many frames go however few textures there are; they are
    // looked for every kTextSweepFrames.
    static constexpr uint64_t kIdleTextFrames = 120;
    static constexpr uint64_t kTextSweepFrames = 30;

    // The texture that draws a request: an exact one, else the smallest one that covers it, else
    // a new one made by `make(request)` for the request it settles on, which may be larger than
    // asked (`bytesOf(handle, request)` tells what it costs; `destroy(handle)` lets go
    // the sizes it makes redundant). Marks it drawn in `frame`. `drawn` (when not null) receives
    // the request the texture was made for.
    template <typename MakeFn, typename BytesOf, typename Destroy>
    Handle Get(const TextureRequest& request, uint64_t frame, MakeFn&& make, BytesOf&& bytesOf,
               Destroy&& destroy, TextureRequest* drawn = nullptr) {
        if (const auto found = Find(request, frame, drawn)) {
            return *found;
        }
        auto it = Make(ToMake(request), make, bytesOf, destroy, _counts.onFrame);
        it->second.lastUsed = frame;
        if (drawn != nullptr) {
            *drawn = it->first;
        }
        return it->second.texture;
    }

    // The texture that draws a request without making anything (exact, or the smallest cover),
    // marked drawn in `frame`; nothing when none does.
    std::optional<Handle> Find(const TextureRequest& request, uint64_t frame,
                               TextureRequest* drawn = nullptr) {
        if (request.kind == TextureRequest::Kind::Sprite) {
            _spritesAsked.insert(request.asset);
        }
        auto it = _entries.find(request);
        if (it == _entries.end()) {
            if (const TextureRequest* cover = Cover(request)) {
                it = _entries.find(*cover);
            }
        }
        if (it == _entries.end()) {
            return std::nullopt;
        }
        it->second.lastUsed = frame;
        it->second.waiting = false;
        if (drawn != nullptr) {
            *drawn = it->first;
        }
        return it->second.texture;
    }

    // The size of this picture closest to a request, to draw while the right one is being made;
    // the empty handle when none was made.
    Handle Nearest(const TextureRequest& request, uint64_t frame) {
        const auto it = _sizes.find(Key(request));
        if (request.kind != TextureRequest::Kind::Sprite || it == _sizes.end()) {
            return Handle{};
        }
        const auto distance = [&](const TextureRequest& r) {
            return std::abs(std::log(static_cast<double>(r.width) * r.height /
                                     (static_cast<double>(request.width) * request.height)));
        };
        const TextureRequest* best = nullptr;
        for (const TextureRequest& made : it->second) {
            if (best == nullptr || distance(made) < distance(*best)) {
                best = &made;
            }
        }
        if (best == nullptr) {
            return Handle{};
        }
        Entry& entry = _entries.at(*best);
        entry.lastUsed = frame;
        return entry.texture;
    }

    // What is made for a request nothing draws yet: the request, or a step larger for a picture
    // still growing.
    TextureRequest ToMake(const TextureRequest& request) const { return Grown(request); }

    // Whether a request is larger on some axis than every size made of its picture (or its
    // words), with at least one made: it is likely still growing.
    bool Outgrows(const TextureRequest& request) const {
        const auto it = _sizes.find(Key(request));
        if (!Sized(request) || it == _sizes.end() || it->second.empty()) {
            return false;
        }
        return std::all_of(it->second.begin(), it->second.end(), [&](const TextureRequest& made) {
            return request.width > made.width || request.height > made.height;
        });
    }

    // A texture made elsewhere (a worker thread) for `request`, a result of ToMake. One that a
    // texture made meanwhile already covers (the picture grew while it was being made) is let go
    // at once: it would never be drawn, only held until the scene ends.
    // One made `ahead` (named by a scene's load for later) is not swept as an idle line of text
    // until a frame has drawn it.
    template <typename BytesOf, typename Destroy>
    void Add(const TextureRequest& request, Handle texture, uint64_t frame, BytesOf&& bytesOf,
             Destroy&& destroy, bool ahead = false) {
        if (_entries.contains(request) || Cover(request) != nullptr) {
            if (texture != Handle{}) {
                destroy(texture);
            }
            return;
        }
        const auto made = [&](const TextureRequest&) { return texture; };
        Entry& entry = Make(request, made, bytesOf, destroy, _counts.onFrame)->second;
        entry.lastUsed = frame;
        entry.waiting = ahead;
    }

    // Whether a request is drawn without making anything.
    bool Has(const TextureRequest& request) const {
        return _entries.contains(request) || Cover(request) != nullptr;
    }

    // Makes a texture ahead of the frames that will draw it (a scene's load).
    template <typename MakeFn, typename BytesOf, typename Destroy>
    void Prepare(const TextureRequest& request, uint64_t frame, MakeFn&& make, BytesOf&& bytesOf,
                 Destroy&& destroy) {
        if (!Has(request)) {
            Make(request, make, bytesOf, destroy, _counts.ahead)->second.lastUsed = frame;
        }
    }

    // Lets go now the texture that draws a request (its own, or the smallest that covers it),
    // rather than once it has sat idle: what asked for it shows it no more. Whether one went.
    template <typename Destroy>
    bool LetGo(const TextureRequest& request, Destroy&& destroy) {
        auto it = _entries.find(request);
        if (it == _entries.end()) {
            if (const TextureRequest* cover = Cover(request)) {
                it = _entries.find(*cover);
            }
        }
        if (it == _entries.end()) {
            return false;
        }
        Drop(it->first, it->second, destroy);
        _entries.erase(it);
        return true;
    }

    // Lets go what the rule above says, after the frame `frame` was drawn. A line of text not
    // drawn for kIdleTextFrames goes whatever the count: a score or a popup's words are seldom
    // shown again (a score changes a hundred times a game), and the scene's next visit would
    // otherwise make every one of them ahead. A line made ahead waits for its first frame.
    template <typename Destroy>
    void Evict(uint64_t frame, Destroy&& destroy) {
        const bool many = _entries.size() > kManyTextures;
        if (!many && frame % kTextSweepFrames != 0) {
            return;
        }
        std::erase_if(_entries, [&](auto& entry) {
            const uint64_t idle = frame - entry.second.lastUsed;
            if ((many && idle > kIdleFrames) || (entry.first.kind == TextureRequest::Kind::Text &&
                                                 idle > kIdleTextFrames && !entry.second.waiting)) {
                Drop(entry.first, entry.second, destroy);
                return true;
            }
            return false;
        });
    }

    // Lets every texture go (a scene ends, or the device is reset).
    template <typename Destroy>
    void Clear(Destroy&& destroy) {
        for (auto& [request, entry] : _entries) {
            Drop(request, entry, destroy);
        }
        _entries.clear();
        _sizes.clear();
        _spritesAsked.clear();
    }

    // A new scene laid out at width x height: what the last one held is remembered for its next
    // visit and let go. Returns what this scene held at the end of its last visit at this size,
    // for the device to make ahead with Prepare (empty the first time).
    template <typename Destroy>
    const std::vector<TextureRequest>& StartScene(int scene, int width, int height,
                                                  Destroy&& destroy) {
        if (_scene.has_value()) {
            auto& plan = _plans[*_scene];
            plan.clear();
            for (const auto& [request, entry] : _entries) {
                if (entry.texture != Handle{}) {
                    plan.push_back(request);
                }
            }
        }
        Clear(destroy);
        _scene = SceneKey{scene, width, height};
        return _plans[*_scene];
    }

    // Forgets every texture without destroying any: the context that held them is gone.
    void Forget() {
        _entries.clear();
        _sizes.clear();
        _memory = {};
    }

    TextureMemory Memory() const { return _memory; }

    // What is resident now and its bytes, for a benchmark to name what memory holds.
    std::vector<std::pair<TextureRequest, size_t>> Resident() const {
        std::vector<std::pair<TextureRequest, size_t>> all;
        for (const auto& [request, entry] : _entries) {
            if (entry.texture != Handle{}) {
                all.emplace_back(request, entry.bytes);
            }
        }
        return all;
    }

    // Rasterizations since the cache was made, and the distinct pictures asked for since the
    // scene started.
    RasterizationCounts Made() const {
        RasterizationCounts c = _counts;
        c.distinctSprites = static_cast<int>(_spritesAsked.size());
        return c;
    }

private:
    struct Entry final {
        Handle texture{};
        uint64_t lastUsed = 0;
        size_t bytes = 0;
        bool waiting = false;  // made ahead, not drawn yet
    };
    // The sizes made are kept by picture: a sprite's, or a line's words in their font.
    static bool Sized(const TextureRequest& r) {
        return !r.Cropped() && (r.kind == TextureRequest::Kind::Sprite || r.words != 0);
    }
    static uint64_t Key(const TextureRequest& r) {
        return r.kind == TextureRequest::Kind::Sprite ? r.asset : (uint64_t{1} << 32) | r.words;
    }
    const TextureRequest* Cover(const TextureRequest& request) const {
        const auto it = _sizes.find(Key(request));
        if (!Sized(request) || it == _sizes.end()) {
            return nullptr;
        }
        const TextureRequest* best = nullptr;
        for (const TextureRequest& made : it->second) {
            if (Covers(made, request) &&
                (best == nullptr || static_cast<int64_t>(made.width) * made.height <
                                        static_cast<int64_t>(best->width) * best->height)) {
                best = &made;
            }
        }
        return best;
    }

    // A picture that outgrew the sizes made of it is likely still growing (a popup, a panel
    // sliding in with an overshoot): it is made a step of 2^(1/4) larger than asked.
    TextureRequest Grown(const TextureRequest& request) const {
        if (request.kind != TextureRequest::Kind::Sprite || !Outgrows(request)) {
            return request;
        }
        TextureRequest grown = request;
        grown.width = static_cast<int>(std::ceil(request.width * GROWING_STEP));
        grown.height = static_cast<int>(std::ceil(request.height * GROWING_STEP));
        return grown;
    }

    template <typename MakeFn, typename BytesOf, typename Destroy>
    auto Make(const TextureRequest& request, MakeFn& make, BytesOf& bytesOf, Destroy& destroy,
              TextureRasterizations& count) {
        Entry entry;
        entry.texture = make(request);
        if (entry.texture != Handle{}) {
            entry.bytes = bytesOf(entry.texture, request);
            _memory.bytes += entry.bytes;
            ++_memory.count;
        }
        (request.kind == TextureRequest::Kind::Sprite ? count.sprites : count.texts) += 1;
        if (Sized(request)) {
            // The sizes of this picture the new one covers are never drawn again.
            auto& sizes = _sizes[Key(request)];
            std::erase_if(sizes, [&](const TextureRequest& smaller) {
                if (!Covers(request, smaller)) {
                    return false;
                }
                if (const auto old = _entries.find(smaller); old != _entries.end()) {
                    Release(old->second, destroy);
                    _entries.erase(old);
                }
                return true;
            });
            sizes.push_back(request);
        }
        return _entries.emplace(request, entry).first;
    }

    template <typename Destroy>
    void Release(const Entry& entry, Destroy& destroy) {
        if (entry.texture != Handle{}) {
            destroy(entry.texture);
            _memory.bytes -= entry.bytes;
            --_memory.count;
        }
    }

    template <typename Destroy>
    void Drop(const TextureRequest& request, const Entry& entry, Destroy& destroy) {
        Release(entry, destroy);
        if (Sized(request)) {
            if (const auto it = _sizes.find(Key(request)); it != _sizes.end()) {
                std::erase(it->second, request);
            }
        }
    }

    std::unordered_map<TextureRequest, Entry, TextureRequestHash> _entries;
    std::unordered_map<uint64_t, std::vector<TextureRequest>> _sizes;  // by Key
    std::unordered_set<uint32_t> _spritesAsked;
    using SceneKey = std::tuple<int, int, int>;  // scene, layout width and height
    std::optional<SceneKey> _scene;
    std::map<SceneKey, std::vector<TextureRequest>> _plans;
    TextureMemory _memory;
    RasterizationCounts _counts;
};

// Textures a scene let go (a line of text swept once idle, a size a larger one made redundant),
// or created blank at its load as a spare, kept by their pixel size for the next picture that
// fits in one: a GPU's driver takes fresh memory for every texture it creates (a software one
// 0.6 ms a megabyte, on the frame), and a swept line is often made again at its size or a little
// smaller. A picture smaller than the texture it takes is drawn from its top left corner.
// At most `maxBytes`, the oldest going first; all go when a scene loads. A texture in here is no
// longer in any cache, so nothing draws it, and it is handed out once.
template <typename Handle>
class ReleasedTextures final {
public:
    void SetLimit(size_t maxBytes) { _maxBytes = maxBytes; }

    // Keeps a texture let go, or destroys it when it cannot fit.
    template <typename Destroy>
    void Give(Handle texture, int width, int height, Destroy&& destroy) {
        const size_t bytes = Bytes(width, height);
        if (texture == Handle{}) {
            return;
        }
        if (bytes > _maxBytes) {
            destroy(texture);
            return;
        }
        while (_bytes + bytes > _maxBytes) {
            destroy(_kept.front().texture);
            _bytes -= Bytes(_kept.front().width, _kept.front().height);
            _kept.pop_front();
        }
        _kept.push_back(Kept{texture, width, height});
        _bytes += bytes;
    }

    // The smallest texture kept that holds width x height and wastes at most kMostWaste times
    // its pixels (the latest of its size), taken out; the empty handle when none does. `gotWidth`
    // and `gotHeight` (when not null) receive its own size.
    static constexpr int kMostWaste = 2;
    Handle Take(int width, int height, int* gotWidth = nullptr, int* gotHeight = nullptr) {
        const size_t wanted = Bytes(width, height);
        auto best = _kept.rend();
        for (auto it = _kept.rbegin(); it != _kept.rend(); ++it) {
            const size_t bytes = Bytes(it->width, it->height);
            if (it->width >= width && it->height >= height && bytes <= kMostWaste * wanted &&
                (best == _kept.rend() || bytes < Bytes(best->width, best->height))) {
                best = it;
            }
        }
        if (best == _kept.rend()) {
            return Handle{};
        }
        const Kept taken = *best;
        _bytes -= Bytes(taken.width, taken.height);
        _kept.erase(std::next(best).base());
        if (gotWidth != nullptr) {
            *gotWidth = taken.width;
        }
        if (gotHeight != nullptr) {
            *gotHeight = taken.height;
        }
        return taken.texture;
    }

    template <typename Destroy>
    void Clear(Destroy&& destroy) {
        for (const Kept& k : _kept) {
            destroy(k.texture);
        }
        _kept.clear();
        _bytes = 0;
    }

    TextureMemory Memory() const { return {_bytes, static_cast<int>(_kept.size())}; }

private:
    struct Kept final {
        Handle texture{};
        int width = 0;
        int height = 0;
    };
    static size_t Bytes(int width, int height) {
        return static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    }
    std::deque<Kept> _kept;  // oldest first
    size_t _bytes = 0;
    size_t _maxBytes = 0;
};

}  // namespace platform
