// SDL_mixer playback with our own resampling for pitch.
#include "platform/audio/sdl/SdlMixerBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/Log.h"

namespace platform {
namespace {

// Plays clips through SDL_mixer, with the lowest channels kept for loops and the rest for
// one-shots. Open starts the device and then a loader thread that decodes the folder; that thread
// and the playback methods share the clips, the queue and the waiting loops under one mutex. A
// one-shot waits for a clip that is still queued and may be resampled for pitch, while a loop
// takes its channel at once and is started by the loader later. A loop's voice id is its channel
// plus one, which leaves 0 to mean failure.
constexpr int kLoopChannels = 4;    // reserved for looping tracks
constexpr int kChannels = 40;       // the rest play one-shots
constexpr size_t kMaxPitched = 96;  // resampled copies kept for reuse

Uint8 MixVolume(float v) {
    // MIX_MAX_VOLUME is 128, so 0.45 gives 57.6 and rounds to 58.
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// A copy of a 16-bit chunk played `pitch` times faster (linear interpolation per channel).
Mix_Chunk* Resample(const Mix_Chunk* source, float pitch, int channels) {
    const auto* in = reinterpret_cast<const Sint16*>(source->abuf);
    // A frame holds one sample per channel, 4 bytes in stereo: 400,000 bytes are 100,000 frames,
    // which become 50,000 at pitch 2 and 200,000 at pitch 0.5.
    const size_t inFrames = source->alen / (sizeof(Sint16) * static_cast<size_t>(channels));
    const auto outFrames = static_cast<size_t>(static_cast<double>(inFrames) / pitch);
    // Interpolation needs two neighbouring frames, and with fewer the unsigned inFrames - 2 below
    // would wrap round.
    if (inFrames < 2 || outFrames < 1) {
        return nullptr;
    }
    const size_t bytes = outFrames * sizeof(Sint16) * static_cast<size_t>(channels);
    // Comes from SDL's allocator because Mix_FreeChunk will hand it back there.
    auto* out = static_cast<Sint16*>(SDL_malloc(bytes));
    if (out == nullptr) {
        return nullptr;
    }
    for (size_t f = 0; f < outFrames; ++f) {
        // At pitch 1.5, output frame 3 reads position 4.5, halfway between input frames 4 and 5.
        // Capping i keeps i + 1 inside the input.
        const double pos = static_cast<double>(f) * pitch;
        const auto i = std::min(static_cast<size_t>(pos), inFrames - 2);
        const double t = std::min(pos - static_cast<double>(i), 1.0);  // never past the end
        for (int c = 0; c < channels; ++c) {
            const double a = in[i * channels + c], b = in[(i + 1) * channels + c];
            out[f * channels + c] = static_cast<Sint16>(std::lround(a + (b - a) * t));
        }
    }
    // The chunk points at this buffer without copying it, so the buffer must live on after success
    // and is still ours to free after a failure.
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out), static_cast<Uint32>(bytes));
    if (chunk == nullptr) {
        SDL_free(out);
        return nullptr;
    }
    chunk->allocated = 1;  // Mix_FreeChunk frees the samples too
    return chunk;
}

}  // namespace

// Clips are decoded on a thread of their own, smallest file first: the short cues are ready long
// before anything plays them, and the music, the largest by far, never holds up the first frame.
// A loop started before its clip is decoded waits on its channel and starts when the clip is in.
struct SdlMixerBackend::Impl {
    // A loop that has its channel but not yet its clip. SetLoopVolume keeps the volume current
    // until the loader uses it.
    struct PendingLoop {
        int channel;
        std::string clip;
        float volume;
    };

    std::string folder;
    // Replaced in Open by what the device reports; Resample steps through the samples by this
    // count.
    int channels = 2;
    // When false, Pitched returns the clip unchanged, as Resample reads 16-bit samples only.
    bool sixteenBit = true;
    std::map<std::pair<std::string, int>, Mix_Chunk*> pitched;  // pitch in hundredths
    std::set<std::string> missingReported;

    std::mutex mutex;  // guards what follows
    std::condition_variable decoded;
    std::map<std::string, Mix_Chunk*> clips;  // null: missing or unreadable
    std::set<std::string> queued;             // on the loader's list, not decoded yet
    std::vector<PendingLoop> pendingLoops;
    bool stopping = false;
    std::thread loader;

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            // The loader looks at this flag before each file, so the join waits for one decode at
            // most. The mutex is released before joining, or the loader could never take it to see
            // the flag.
            stopping = true;
        }
        if (loader.joinable()) {
            loader.join();
        }
        Mix_HaltChannel(-1);
        // Pitched never stores a base clip in this map, so no chunk is freed twice by the two
        // loops.
        for (auto& [_, c] : pitched) {
            Mix_FreeChunk(c);
        }
        for (auto& [_, c] : clips) {
            if (c != nullptr) {
                Mix_FreeChunk(c);
            }
        }
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    static Mix_Chunk* Decode(const std::string& folder, const std::string& name) {
        // The order decides which file wins when a name exists with both extensions: the .ogg.
        for (const char* ext : {".ogg", ".wav"}) {
            const std::string path = folder + "/" + name + ext;
            if (Mix_Chunk* chunk = Mix_LoadWAV(path.c_str())) {
                return chunk;
            }
        }
        return nullptr;
    }

    void StartLoading() {
        namespace fs = std::filesystem;
        std::vector<std::pair<uintmax_t, std::string>> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string ext = entry.path().extension().string();
            if ((ext == ".ogg" || ext == ".wav") && entry.is_regular_file(ec)) {
                files.emplace_back(entry.file_size(ec), entry.path().stem().string());
            }
        }
        // Pairs compare by size first and by name only between equal sizes.
        std::sort(files.begin(), files.end());
        std::vector<std::string> order;
        for (auto& [_, name] : files) {
            // A name with both an .ogg and a .wav is listed once, at the place of its smaller
            // file. The set is filled before the thread exists, so this needs no lock.
            if (queued.insert(name).second) {
                order.push_back(std::move(name));
            }
        }
        loader = std::thread([this, order = std::move(order)] {
            for (const std::string& name : order) {
                {
                    std::lock_guard lock(mutex);
                    if (stopping) {
                        return;
                    }
                }
                // Decoded without the mutex, so a long music file does not hold up playback calls
                // for other clips.
                Mix_Chunk* chunk = Decode(folder, name);
                std::lock_guard lock(mutex);
                // The clip, the queue and the waiting loops change under one lock, so StartLoop
                // finds a clip either still queued or fully settled. Were the lock dropped in
                // between, a loop could be added after the scan and never start.
                clips[name] = chunk;
                queued.erase(name);
                std::erase_if(pendingLoops, [&](const PendingLoop& loop) {
                    if (loop.clip != name) {
                        return false;
                    }
                    // A failed decode still removes the entry, which gives the channel back to
                    // LoopChannelFree.
                    if (chunk != nullptr) {
                        Mix_Volume(loop.channel, MixVolume(loop.volume));
                        Mix_PlayChannel(loop.channel, chunk, -1);
                    }
                    return true;
                });
                decoded.notify_all();
            }
        });
    }

    // The decoded clip, waiting for the loader if it has it on its list (unless `wait` is false);
    // a clip it does not have is decoded here. Call with the mutex held.
    Mix_Chunk* Clip(std::unique_lock<std::mutex>& lock, const std::string& name, bool wait,
                    bool& pending) {
        pending = false;
        if (queued.count(name) != 0) {
            if (!wait) {
                pending = true;
                return nullptr;
            }
            // Waiting releases the mutex, without which the loader could not store the clip. Each
            // finished file wakes the waiter, and the condition sends it back to sleep until its
            // own name is done.
            decoded.wait(lock, [&] { return queued.count(name) == 0; });
        }
        auto it = clips.find(name);
        if (it == clips.end()) {
            // A failure is stored as null, so a missing file is looked for on disk once and
            // reported once.
            it = clips.emplace(name, Decode(folder, name)).first;
        }
        if (it->second == nullptr && missingReported.insert(name).second) {
            Log::Line("missing or unreadable sound: audio/" + name + ".ogg");
        }
        return it->second;
    }

    bool LoopChannelFree(int ch) const {
        if (Mix_Playing(ch) != 0) {
            return false;
        }
        // The mixer sees a waiting loop's channel as idle; without this check a second loop would
        // take it.
        return std::none_of(pendingLoops.begin(), pendingLoops.end(),
                            [ch](const PendingLoop& l) { return l.channel == ch; });
    }

    bool Playing(const Mix_Chunk* chunk) const {
        for (int ch = 0; ch < kChannels; ++ch) {
            // An idle channel can still name the last chunk it played, so the chunk alone proves
            // nothing.
            if (Mix_Playing(ch) != 0 && Mix_GetChunk(ch) == chunk) {
                return true;
            }
        }
        return false;
    }

    Mix_Chunk* Pitched(const std::string& name, Mix_Chunk* base, float pitch) {
        // Pitch 1.004 gives key 100 and uses the clip itself; 1.237 gives 124 and is resampled at
        // 1.24. Close pitches thus share one copy.
        const int key = static_cast<int>(std::lround(pitch * 100.0f));
        if (key == 100 || !sixteenBit) {
            return base;
        }
        const auto id = std::make_pair(name, key);
        if (const auto it = pitched.find(id); it != pitched.end()) {
            return it->second;
        }
        // Copies play only on the 36 one-shot channels, so a sweep at 96 frees at least 60.
        if (pitched.size() >= kMaxPitched) {
            // Free copies that no channel is playing; keep the rest.
            std::erase_if(pitched, [this](auto& entry) {
                if (Playing(entry.second)) {
                    return false;
                }
                Mix_FreeChunk(entry.second);
                return true;
            });
        }
        Mix_Chunk* chunk = Resample(base, static_cast<float>(key) / 100.0f, channels);
        // Better heard at its normal pitch than not at all.
        if (chunk == nullptr) {
            return base;
        }
        pitched[id] = chunk;
        return chunk;
    }
};

SdlMixerBackend::SdlMixerBackend(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
// Defined here, where Impl is complete, because the unique_ptr has to delete it.
SdlMixerBackend::~SdlMixerBackend() = default;

std::unique_ptr<SdlMixerBackend> SdlMixerBackend::Open(const std::string& audioFolder,
                                                       std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->folder = audioFolder;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // The device may have opened with other settings than those asked for, and resampling depends
    // on the real ones.
    Mix_QuerySpec(&frequency, &format, &channels);
    impl->channels = std::max(channels, 1);
    impl->sixteenBit = format == AUDIO_S16SYS;
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(kLoopChannels);
    // Comes after the device is open, because Mix_LoadWAV converts each clip to the device's
    // format.
    impl->StartLoading();
    return std::unique_ptr<SdlMixerBackend>(new SdlMixerBackend(std::move(impl)));
}

void SdlMixerBackend::PlayOnce(const std::string& clip, float volume, float pitch) {
    std::unique_lock lock(_impl->mutex);
    bool pending = false;
    Mix_Chunk* base = _impl->Clip(lock, clip, true, pending);
    if (base == nullptr) {
        return;
    }
    // The limits keep a pitch of 0 out of the division in Resample and hold a copy to about four
    // times the clip's length.
    Mix_Chunk* chunk = _impl->Pitched(clip, base, std::clamp(pitch, 0.25f, 4.0f));
    // Set the volume before the channel starts, so no sample plays at the old level.
    for (int channel = kLoopChannels; channel < kChannels; ++channel) {
        if (Mix_Playing(channel) == 0) {
            Mix_Volume(channel, MixVolume(volume));
            Mix_PlayChannel(channel, chunk, 0);
            // When every one-shot channel is busy the loop runs out and the sound is dropped.
            return;
        }
    }
}

int SdlMixerBackend::StartLoop(const std::string& clip, float volume) {
    std::unique_lock lock(_impl->mutex);
    bool pending = false;
    Mix_Chunk* chunk = _impl->Clip(lock, clip, false, pending);
    // A null chunk means failure only if the clip is not pending; a pending one still gets a
    // channel and a voice id below.
    if (chunk == nullptr && !pending) {
        return 0;
    }
    for (int ch = 0; ch < kLoopChannels; ++ch) {
        if (!_impl->LoopChannelFree(ch)) {
            continue;
        }
        Mix_Volume(ch, MixVolume(volume));
        if (pending) {
            _impl->pendingLoops.push_back({ch, clip, volume});
            return ch + 1;  // voice ids start at 1
        }
        if (Mix_PlayChannel(ch, chunk, -1) == ch) {
            return ch + 1;
        }
    }
    Log::Line("no free channel for looping " + clip);
    return 0;
}

void SdlMixerBackend::SetLoopVolume(int voice, float volume) {
    if (voice >= 1 && voice <= kLoopChannels) {
        std::lock_guard lock(_impl->mutex);
        for (auto& loop : _impl->pendingLoops) {
            if (loop.channel == voice - 1) {
                // The loader sets the channel's volume again when it starts the loop. Without this
                // it would go back to the level given to StartLoop, which is 0 for music.
                loop.volume = volume;
            }
        }
        Mix_Volume(voice - 1, MixVolume(volume));
    }
}

void SdlMixerBackend::StopLoop(int voice) {
    if (voice >= 1 && voice <= kLoopChannels) {
        std::lock_guard lock(_impl->mutex);
        // Otherwise the loader would start the loop after it had been stopped.
        std::erase_if(_impl->pendingLoops,
                      [voice](const Impl::PendingLoop& l) { return l.channel == voice - 1; });
        Mix_HaltChannel(voice - 1);
    }
}

}  // namespace platform
