// The textures a render device keeps, by the request they were made for, with what they cost and
// when a frame last drew them. Every device lets them go by the same rule: when a scene holds
// many, those idle for a while; a large one the first frame that did not draw it (a background
// left behind by a zoom, a curtain gone off screen), so it never stays resident unseen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "platform/render/DrawList.h"
#include "platform/render/RenderDevice.h"

namespace platform {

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

// `Handle` is the device's own texture (a pointer or a GL name); its empty value marks a request
// that failed once, so it is not tried again every frame.
template <typename Handle>
class TextureCache final {
public:
    // Textures idle for this many frames go once the cache holds more than kManyTextures.
    static constexpr uint64_t kIdleFrames = 600;
    static constexpr size_t kManyTextures = 768;
    static constexpr size_t kLargeBytes = size_t{1} << 20;

    // The texture for a request, made by `make()` the first time; `bytesOf(handle)` tells what a
    // new one costs. Marks it drawn in `frame`.
    template <typename Make, typename BytesOf>
    Handle Get(const TextureRequest& request, uint64_t frame, Make&& make, BytesOf&& bytesOf) {
        auto [it, inserted] = _entries.try_emplace(request);
        if (inserted) {
            it->second.texture = make();
            if (it->second.texture != Handle{}) {
                it->second.bytes = bytesOf(it->second.texture);
                _memory.bytes += it->second.bytes;
                ++_memory.count;
            }
        }
        it->second.lastUsed = frame;
        return it->second.texture;
    }

    bool Contains(const TextureRequest& request) const { return _entries.contains(request); }

    // Lets go what the rule above says, after the frame `frame` was drawn.
    template <typename Destroy>
    void Evict(uint64_t frame, Destroy&& destroy) {
        const bool many = _entries.size() > kManyTextures;
        std::erase_if(_entries, [&](auto& entry) {
            const uint64_t idle = frame - entry.second.lastUsed;
            if ((many && idle > kIdleFrames) || (entry.second.bytes >= kLargeBytes && idle > 0)) {
                Drop(entry.second, destroy);
                return true;
            }
            return false;
        });
    }

    // Lets every texture go (a scene ends).
    template <typename Destroy>
    void Clear(Destroy&& destroy) {
        for (auto& [_, entry] : _entries) {
            Drop(entry, destroy);
        }
        _entries.clear();
    }

    // Forgets every texture without destroying any: the context that held them is gone.
    void Forget() {
        _entries.clear();
        _memory = {};
    }

    TextureMemory Memory() const { return _memory; }

private:
    struct Entry final {
        Handle texture{};
        uint64_t lastUsed = 0;
        size_t bytes = 0;
    };

    template <typename Destroy>
    void Drop(const Entry& entry, Destroy& destroy) {
        if (entry.texture != Handle{}) {
            destroy(entry.texture);
            _memory.bytes -= entry.bytes;
            --_memory.count;
        }
    }

    std::unordered_map<TextureRequest, Entry, TextureRequestHash> _entries;
    TextureMemory _memory;
};

}  // namespace platform
