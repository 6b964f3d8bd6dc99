// A whole session as a player has it, in a window: the title, a game played by the bot to its
// end, and "Exit" back to the title. Every frame is timed (wall and the
// main thread's CPU, the GPU's work waited for), and beside it, in turns, a bare SDL window draws
// the same list with every texture rasterized ahead. Reported: the pictures rasterized per scene
// against the distinct pictures it draws, frames far over the median outside scene loads, the
// histogram of both sides, and the most texture memory.
// A game frame runs from the driver's start of the frame to its present with the GPU's work
// waited for, in the main thread's own CPU time (CLOCK_THREAD_CPUTIME_ID, so other processes
// and the GPU driver's threads do not count); the bot's choice of move (the player's stand-in)
// comes before that start and is left out. A scene's load is built after the frame that asks for
// it and counts in no frame; its frames are the new scene's first frame (which rasterizes what
// it shows) and the one after it, and they are counted apart. The bot's games take their dice
// from the seed below, so every run plays the same session, frame for frame.
// With --memory, the same session is played once more by the game alone and once by a bare SDL
// program (its window, the same lists drawn, every texture made ahead and kept), each in a
// process of its own and in every video driver given (--drivers x11,offscreen,dummy: the
// default, x11 only with a display): the peak memory of the whole process, side by side.
// Usage: xvfb-run -a -s "-screen 0 2400x4800x24" ozrith_session_bench [--memory]
//        [--drivers a,b] [WxH ...]
// (default 1080x2340 and 2160x4680; without a display SDL's offscreen driver is used).
#include <SDL.h>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/Script.h"
#include "bench/BenchSupport.h"
#include "game/Enums.h"
#include "game/GameManager.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/render/Assets.h"
#include "platform/scene/Scene.h"
#include "scenes/Scenes.h"

namespace {
// Allocations made by the thread counting them: the main thread's in a frame.
thread_local long long t_allocations = 0;
}  // namespace

// The global allocation function is replaced to count; it pairs malloc with the default
// deallocation's free.
void* operator new(std::size_t size) {
    ++t_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace platform;

// SIGINT or SIGTERM asks the run to stop: the next frame removes the data folders and ends the
// process with 128 + the signal (SDL's own handlers, which would only post a quit event no
// script reads, are kept out).
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    g_stopSignal = signal;
}

void CatchStopSignals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a parent waiting on its child's pipe wakes
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void StopIfAsked() {
    if (g_stopSignal == 0) {
        return;
    }
    std::fprintf(stderr, "stopped by signal %d\n", static_cast<int>(g_stopSignal));
    bench::RemoveGameFolders();
    std::fflush(nullptr);
    _exit(128 + g_stopSignal);
}

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The main thread's own time in the kernel and its page faults so far: a frame heavy in drawing
// with nothing made may be spent there (fresh memory touched, a buffer mapped or unmapped).
struct KernelShare final {
    double system = 0.0;  // seconds
    long faults = 0;      // minor and major
};

KernelShare ThreadKernel() {
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    return {
        static_cast<double>(use.ru_stime.tv_sec) + static_cast<double>(use.ru_stime.tv_usec) * 1e-6,
        use.ru_minflt + use.ru_majflt};
}

// Interrupts that land on a CPU and count as the time of whatever thread runs there (this
// kernel has no separate account of interrupt time): TLB shootdowns, sent to every CPU running
// a thread of a process when another of its threads unmaps memory, and the other function-call
// interrupts. Read from /proc/interrupts, per CPU, outside the frame's timing.
class Interrupts final {
public:
    struct Counts final {
        std::vector<unsigned long long> tlb, calls;  // per CPU
    };
    Interrupts() : _fd(open("/proc/interrupts", O_RDONLY | O_CLOEXEC)) {}
    ~Interrupts() {
        if (_fd >= 0) {
            close(_fd);
        }
    }
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

    // The counts now; empty where the file cannot be read.
    Counts Read() {
        Counts out;
        if (_fd < 0) {
            return out;
        }
        _text.resize(1 << 16);
        size_t got = 0;
        for (ssize_t n; (n = pread(_fd, _text.data() + got, _text.size() - got,
                                   static_cast<off_t>(got))) > 0;) {
            got += static_cast<size_t>(n);
            if (got == _text.size()) {
                _text.resize(_text.size() * 2);
            }
        }
        _text.resize(got);
        Row("TLB", out.tlb);
        Row("CAL", out.calls);
        return out;
    }

private:
    // The counts of the line whose label (after its padding) is `name`, one a CPU.
    void Row(const char* name, std::vector<unsigned long long>& counts) const {
        const std::string label = std::string(name) + ":";
        for (size_t at = 0; at < _text.size();) {
            const size_t end = std::min(_text.find('\n', at), _text.size());
            const size_t first = _text.find_first_not_of(' ', at);
            if (first < end && _text.compare(first, label.size(), label) == 0) {
                const char* p = _text.c_str() + first + label.size();
                for (char* next = nullptr;; p = next) {
                    const unsigned long long n = std::strtoull(p, &next, 10);
                    if (next == p) {
                        return;
                    }
                    counts.push_back(n);
                }
            }
            at = end + 1;
        }
    }
    int _fd;
    std::string _text;
};

// What landed on the CPUs the main thread ran on at the frame's start and end, and on all.
struct InterruptShare final {
    unsigned long long tlbHere = 0, tlbAll = 0, callsHere = 0, callsAll = 0;
};

InterruptShare Between(const Interrupts::Counts& a, const Interrupts::Counts& b, int cpuA,
                       int cpuB) {
    InterruptShare s;
    const auto sum = [&](const std::vector<unsigned long long>& x,
                         const std::vector<unsigned long long>& y, unsigned long long& here,
                         unsigned long long& all) {
        for (size_t c = 0; c < x.size() && c < y.size(); ++c) {
            const unsigned long long d = y[c] - x[c];
            all += d;
            here += (static_cast<int>(c) == cpuA || static_cast<int>(c) == cpuB) ? d : 0;
        }
    };
    sum(a.tlb, b.tlb, s.tlbHere, s.tlbAll);
    sum(a.calls, b.calls, s.callsHere, s.callsAll);
    return s;
}

struct Sample final {
    double wall = 0.0;  // seconds
    double cpu = 0.0;
    int sprites = 0;  // rasterized for this frame (or taken in from the window's thread)
    int texts = 0;
    size_t uploaded = 0;                  // bytes of pictures made off the frame handed to the GPU
    double drawCpu = 0.0;                 // of `cpu`, the device's drawing and presenting
    double start = 0.0;                   // CLOCK_MONOTONIC seconds, to find the frame in a profile
    std::vector<TextureRequest> created;  // textures this frame created for pictures made off it
    size_t textureBytes = 0;              // resident after the frame
    std::string state;                    // the game's state when the frame was presented
    double systemCpu = 0.0;               // of `cpu`, the kernel's on the main thread
    long faults = 0;                      // the main thread's page faults in the frame
    InterruptShare interrupts;            // in the frame, on the main thread's CPUs and on all
    int cpu0 = -1, cpu1 = -1;             // the CPU the main thread started and ended it on
    long long allocations = 0;            // the main thread's in the frame
};

std::string CurrentState() {
    return GameManager::Instance != nullptr
               ? std::string(Enums::Name(GameManager::Instance->GetCurrentState()))
               : "-";
}

// A picture by its name, a line of text by its words, with the texture's size.
std::string Named(const TextureRequest& r) {
    return (r.kind == TextureRequest::Kind::Text ? "text \"" + TextCache::Get(r.asset).text + "\""
                                                 : Assets::Sprite(r.asset).name) +
           " " + std::to_string(r.TexelWidth()) + "x" + std::to_string(r.TexelHeight());
}

// Forwards to the game's device and calls back after every presented frame and at every scene.
class Watched final : public RenderDevice {
public:
    explicit Watched(SdlRenderDevice& device) : _device(device) {}
    std::function<void(const DrawList&)> onSubmit;
    std::function<void(int)> onScene;

    int OutputWidth() const override { return _device.OutputWidth(); }
    int OutputHeight() const override { return _device.OutputHeight(); }
    TextSize MeasureText(const std::string& f, int px, const std::string& t) override {
        return _device.MeasureText(f, px, t);
    }
    void Submit(const DrawList& list) override {
        const double start = ThreadCpu();
        _device.Submit(list);
        bench::FinishFrame(_device.NativeRenderer());
        drawCpu = ThreadCpu() - start;
        onSubmit(list);
        StopIfAsked();
    }
    double drawCpu = 0.0;  // the last frame's
    bool SaveScreenshot(const DrawList& list, const std::string& path,
                        std::string& error) override {
        return _device.SaveScreenshot(list, path, error);
    }
    bool Ready(const TextureRequest& request) override { return _device.Ready(request); }
    void LetGo(const TextureRequest& request) override { _device.LetGo(request); }
    void ReleaseTextures() override { _device.ReleaseTextures(); }
    void StartScene(int scene, int width, int height) override {
        onScene(scene);
        _device.StartScene(scene, width, height);
    }
    TextureMemory Textures() const override { return _device.Textures(); }
    RasterizationCounts Rasterizations() const override { return _device.Rasterizations(); }

private:
    SdlRenderDevice& _device;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    const auto at = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

void Histogram(const char* side, const std::vector<Sample>& samples) {
    std::vector<double> wall, cpu;
    int over16 = 0, over33 = 0, over100 = 0;
    for (const Sample& s : samples) {
        wall.push_back(s.wall * 1000.0);
        cpu.push_back(s.cpu * 1000.0);
        over16 += s.wall > 1.0 / 60.0;
        over33 += s.wall > 2.0 / 60.0;
        over100 += s.wall > 0.1;
    }
    std::printf(
        "  %-5s wall ms p50 %6.2f p95 %6.2f p99 %6.2f max %7.2f | main-thread CPU ms p50 "
        "%6.2f p95 %6.2f p99 %6.2f max %7.2f | frames over 16.7/33/100 ms: %d/%d/%d of "
        "%zu\n",
        side, Percentile(wall, 0.5), Percentile(wall, 0.95), Percentile(wall, 0.99),
        Percentile(wall, 1.0), Percentile(cpu, 0.5), Percentile(cpu, 0.95), Percentile(cpu, 0.99),
        Percentile(cpu, 1.0), over16, over33, over100, samples.size());
}

// The script of the whole session, shared by every run.
constexpr const char* kSession =
    "frames 60\ntap button:Play\nautoplay\nframes 150\ntap button:Exit\nframes 120\n";

struct SceneCounts final {
    int scene = 0;
    RasterizationCounts atStart;
};

bool RunSession(int width, int height) {
    std::string error;
    auto device = bench::OffscreenDevice(width, height, error);
    SDL_Window* rawWindow = SDL_CreateWindow("bare", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    SDL_Renderer* rawRenderer = rawWindow == nullptr
                                    ? nullptr
                                    : SDL_CreateRenderer(rawWindow, -1, SDL_RENDERER_ACCELERATED);
    if (device == nullptr || rawRenderer == nullptr) {
        std::fprintf(stderr, "no window: %s %s\n", error.c_str(), SDL_GetError());
        return false;
    }
    SDL_SetRenderDrawBlendMode(rawRenderer, SDL_BLENDMODE_BLEND);
    bench::PrepareGame("ozrith-session-bench", 11);
    std::vector<Sample> game, raw;
    std::vector<bool> loading;  // per game frame: a scene loaded in it or just before
    size_t peakTextures = 0;
    std::vector<std::pair<TextureRequest, size_t>> atPeak;  // what the most texture memory held
    int loadFrames = 0;
    std::vector<SceneCounts> scenes;
    std::vector<std::string> sceneLines;
    {
        bench::RawDrawing bare(rawRenderer);
        Watched watched(*device);
        double frameStartWall = Now(), frameStartCpu = ThreadCpu();
        KernelShare frameStartKernel = ThreadKernel();
        Interrupts interrupts;
        Interrupts::Counts frameStartInterrupts = interrupts.Read();
        int frameStartCpuNumber = sched_getcpu();
        long long frameStartAllocations = t_allocations;
        // Read before a frame's timing starts and after it ends, so the reading is in neither.
        const auto startFrame = [&] {
            frameStartInterrupts = interrupts.Read();
            frameStartCpuNumber = sched_getcpu();
            frameStartAllocations = t_allocations;
            frameStartKernel = ThreadKernel();
            frameStartCpu = ThreadCpu();
            frameStartWall = Now();
        };
        const auto closeScene = [&] {
            if (scenes.empty()) {
                return;
            }
            const RasterizationCounts now = device->Rasterizations();
            const SceneCounts& s = scenes.back();
            char line[200];
            std::snprintf(line, sizeof line,
                          "  scene %d: %d pictures drawn, %d made ahead, %d made in play (%.2f a "
                          "picture); %d texts made",
                          s.scene, now.distinctSprites, now.ahead.sprites - s.atStart.ahead.sprites,
                          now.onFrame.sprites - s.atStart.onFrame.sprites,
                          now.distinctSprites > 0 ? static_cast<double>(now.onFrame.sprites -
                                                                        s.atStart.onFrame.sprites) /
                                                        now.distinctSprites
                                                  : 0.0,
                          now.onFrame.texts - s.atStart.onFrame.texts);
            sceneLines.push_back(line);
        };
        watched.onScene = [&](int scene) {
            closeScene();
            scenes.push_back({scene, device->Rasterizations()});
            loadFrames = 2;  // the frame that loads and the new scene's first
        };
        RasterizationCounts last;
        watched.onSubmit = [&](const DrawList& list) {
            const long long allocations = t_allocations - frameStartAllocations;
            const RasterizationCounts made = device->Rasterizations();
            const KernelShare kernel = ThreadKernel();
            game.push_back({Now() - frameStartWall, ThreadCpu() - frameStartCpu,
                            made.onFrame.sprites - last.onFrame.sprites,
                            made.onFrame.texts - last.onFrame.texts,
                            made.uploadedBytes - last.uploadedBytes, watched.drawCpu,
                            frameStartWall, device->CreatedLastFrame(), device->Textures().bytes,
                            CurrentState(), kernel.system - frameStartKernel.system,
                            kernel.faults - frameStartKernel.faults, InterruptShare{},
                            frameStartCpuNumber, sched_getcpu()});
            game.back().interrupts = Between(frameStartInterrupts, interrupts.Read(),
                                             game.back().cpu0, game.back().cpu1);
            game.back().allocations = allocations;
            last = made;
            loading.push_back(loadFrames > 0);
            loadFrames = std::max(0, loadFrames - 1);
            if (device->Textures().bytes > peakTextures) {
                peakTextures = device->Textures().bytes;
                atPeak = device->ResidentTextures();
            }
            bare.Prepare(list);  // the bare program has every texture made ahead
            startFrame();
            bare.Draw(list);
            bench::FinishFrame(rawRenderer);
            const long long bareAllocations = t_allocations - frameStartAllocations;
            Sample bareFrame;
            bareFrame.allocations = bareAllocations;
            bareFrame.wall = Now() - frameStartWall;
            bareFrame.cpu = ThreadCpu() - frameStartCpu;
            const KernelShare bareKernel = ThreadKernel();
            bareFrame.systemCpu = bareKernel.system - frameStartKernel.system;
            bareFrame.faults = bareKernel.faults - frameStartKernel.faults;
            bareFrame.cpu0 = frameStartCpuNumber;
            bareFrame.cpu1 = sched_getcpu();
            bareFrame.interrupts =
                Between(frameStartInterrupts, interrupts.Read(), bareFrame.cpu0, bareFrame.cpu1);
            raw.push_back(bareFrame);
            startFrame();
        };
        RecordingAudioBackend silent;
        Engine engine(
            EngineConfig{.render = &watched, .audio = &silent, .presentEveryFrame = true});
        Scenes::RegisterAll();
        engine.Start(static_cast<int>(Enums::Scene::TITLE));
        app::Driver driver(engine, [](const std::string&) {});
        // A frame is the game's from here: the bot's choice of move, the player's stand-in,
        // is not part of it.
        driver.SetBeforeFrame(startFrame);
        const app::DriverResult result = driver.Run(app::ParseScript(kSession));
        closeScene();
        if (result.exitCode != 0) {
            std::fprintf(stderr, "the session stopped: %s\n", result.error.c_str());
            return false;
        }
    }
    Services::Reset();
    SDL_DestroyRenderer(rawRenderer);
    SDL_DestroyWindow(rawWindow);

    std::vector<double> playCpu, barePlayCpu;
    std::vector<size_t> byCpu;
    for (size_t i = 0; i < game.size(); ++i) {
        if (!loading[i]) {
            playCpu.push_back(game[i].cpu);
            barePlayCpu.push_back(raw[i].cpu);
            byCpu.push_back(i);
        }
    }
    std::sort(byCpu.begin(), byCpu.end(),
              [&](size_t a, size_t b) { return game[a].cpu > game[b].cpu; });
    // The frames far over the median, counted for the bare program too: a frame drawing a heavy
    // list is heavy there as well.
    struct Spread {
        double median = 0.0;
        int over = 0;        // frames over twice the median
        double worst = 0.0;  // the heaviest frame against the median
    };
    const auto spread = [](const std::vector<double>& cpu) {
        Spread s{Percentile(cpu, 0.5)};
        for (double c : cpu) {
            s.over += c > 2.0 * s.median;
            s.worst = std::max(s.worst, c / s.median);
        }
        return s;
    };
    const Spread mine = spread(playCpu), bare = spread(barePlayCpu);
    std::printf("%dx%d, %s renderer, %zu frames (%zu in scene loads)\n", width, height,
                device->RendererName().c_str(), game.size(), game.size() - playCpu.size());
    for (const std::string& line : sceneLines) {
        std::printf("%s\n", line.c_str());
    }
    Histogram("game", game);
    Histogram("bare", raw);
    std::printf(
        "  outside scene loads: median main-thread CPU %.2f ms, %d frames over twice it, "
        "the worst %.2f x (bare: %.2f ms, %d over twice it, the worst %.2f x); most texture "
        "memory %.1f MB\n",
        mine.median * 1000.0, mine.over, mine.worst, bare.median * 1000.0, bare.over, bare.worst,
        static_cast<double>(peakTextures) / 1e6);
    {
        // The kernel splits a thread's time between user and kernel by where its timer ticks
        // land, so one frame's kernel share reads 0 or a lump of up to a tick: it is a share
        // over many frames, not a frame's own.
        std::vector<double> faults;
        double kernel[2] = {0.0, 0.0}, all[2] = {0.0, 0.0};
        for (size_t i = 0; i < game.size(); ++i) {
            if (!loading[i]) {
                faults.push_back(static_cast<double>(game[i].faults));
                kernel[0] += game[i].systemCpu;
                all[0] += game[i].cpu;
                kernel[1] += raw[i].systemCpu;
                all[1] += raw[i].cpu;
            }
        }
        std::printf(
            "  the main thread in the kernel outside scene loads: %.1f %% of the game's CPU, "
            "%.1f %% of the bare program's (tick-sampled: a share over many frames, not a "
            "frame's); the game's page faults a frame p50 %.0f, p99 %.0f, max %.0f\n",
            100.0 * kernel[0] / std::max(all[0], 1e-9), 100.0 * kernel[1] / std::max(all[1], 1e-9),
            Percentile(faults, 0.5), Percentile(faults, 0.99), Percentile(faults, 1.0));
        // Whether heavy frames go with interrupts sent to the main thread's CPU (their time
        // counts as the thread's): on each side, the frames over twice its median beside the rest.
        const auto line = [&](const char* side, const std::vector<Sample>& samples, double median) {
            std::vector<double> tlb[2], calls[2];
            for (size_t i = 0; i < samples.size(); ++i) {
                if (!loading[i]) {
                    const int heavy = samples[i].cpu > 2.0 * median ? 1 : 0;
                    tlb[heavy].push_back(static_cast<double>(samples[i].interrupts.tlbHere));
                    calls[heavy].push_back(static_cast<double>(samples[i].interrupts.callsHere));
                }
            }
            std::printf(
                "  %-4s TLB shootdowns / function-call interrupts on the main thread's CPU a "
                "frame: the %zu over twice the median p50 %.0f / %.0f, max %.0f / %.0f; the rest "
                "p50 %.0f / %.0f, p99 %.0f / %.0f, max %.0f / %.0f\n",
                side, tlb[1].size(), Percentile(tlb[1], 0.5), Percentile(calls[1], 0.5),
                Percentile(tlb[1], 1.0), Percentile(calls[1], 1.0), Percentile(tlb[0], 0.5),
                Percentile(calls[0], 0.5), Percentile(tlb[0], 0.99), Percentile(calls[0], 0.99),
                Percentile(tlb[0], 1.0), Percentile(calls[0], 1.0));
        };
        line("game", game, mine.median);
        line("bare", raw, bare.median);
    }
    // A frame over twice the median whose bare pair is over twice the bare median draws a list
    // heavy in itself (a clear's shards and dust); the rest are the game's own: its logic, its
    // uploads, textures it made.
    int listsOwn = 0;
    std::vector<size_t> gamesOwn;
    for (size_t i = 0; i < game.size(); ++i) {
        if (loading[i] || game[i].cpu <= 2.0 * mine.median) {
            continue;
        }
        if (raw[i].cpu > 2.0 * bare.median) {
            ++listsOwn;
        } else {
            gamesOwn.push_back(i);
        }
    }
    std::vector<double> drawing, rest;
    for (size_t i = 0; i < game.size(); ++i) {
        if (!loading[i]) {
            drawing.push_back(game[i].drawCpu);
            rest.push_back(game[i].cpu - game[i].drawCpu);
        }
    }
    std::printf(
        "  of the %d over twice the median: %d the list's own weight (the bare pair over twice "
        "the bare median too), %zu the game's own (a frame's drawing p50 %.2f ms, the rest p50 "
        "%.2f, p99 %.2f):",
        mine.over, listsOwn, gamesOwn.size(), Percentile(drawing, 0.5) * 1e3,
        Percentile(rest, 0.5) * 1e3, Percentile(rest, 0.99) * 1e3);
    for (const size_t i : gamesOwn) {
        const Sample& s = game[i];
        std::printf(
            " frame %zu %.2f ms (%.2fx; drawing %.2f, the rest %.2f; bare %.2f ms, %.2fx; "
            "%d pictures and %d texts made, %zu KB uploaded",
            i, s.cpu * 1e3, s.cpu / mine.median, s.drawCpu * 1e3, (s.cpu - s.drawCpu) * 1e3,
            raw[i].cpu * 1e3, raw[i].cpu / bare.median, s.sprites, s.texts, s.uploaded / 1024);
        for (const TextureRequest& r : s.created) {
            std::printf(", created %s", Named(r).c_str());
        }
        std::printf(
            "; %lld allocations, %ld page faults, %llu TLB shootdowns and %llu function-call "
            "interrupts on its CPU (%llu and %llu on all); in %s; at %.4f for %.1f ms)",
            s.allocations, s.faults, s.interrupts.tlbHere, s.interrupts.callsHere,
            s.interrupts.tlbAll, s.interrupts.callsAll, s.state.c_str(), s.start, s.wall * 1e3);
    }
    std::printf("\n");
    // The main thread's allocations in a frame (the game's update, its list and its device's
    // drawing): a frame allocating far more than the rest is doing work a pool or the scene's
    // load could take.
    {
        std::vector<double> counts;
        std::vector<size_t> byAllocations;
        for (size_t i = 0; i < game.size(); ++i) {
            if (!loading[i]) {
                counts.push_back(static_cast<double>(game[i].allocations));
                byAllocations.push_back(i);
            }
        }
        std::sort(byAllocations.begin(), byAllocations.end(),
                  [&](size_t a, size_t b) { return game[a].allocations > game[b].allocations; });
        std::printf(
            "  the main thread's allocations a frame outside scene loads: p50 %.0f, p99 %.0f, max "
            "%.0f; the most (count, frame, CPU ms):",
            Percentile(counts, 0.5), Percentile(counts, 0.99), Percentile(counts, 1.0));
        for (size_t k = 0; k < byAllocations.size() && k < 6; ++k) {
            const Sample& x = game[byAllocations[k]];
            std::printf(" %lld (frame %zu in %s, %.2f)", x.allocations, byAllocations[k],
                        x.state.c_str(), x.cpu * 1e3);
        }
        std::printf("\n");
    }
    // The game's own work, drawing aside: the state changes, the panels built, the saves queued.
    std::vector<size_t> byWork(byCpu);
    std::sort(byWork.begin(), byWork.end(), [&](size_t a, size_t b) {
        return game[a].cpu - game[a].drawCpu > game[b].cpu - game[b].drawCpu;
    });
    std::printf("  the most CPU outside drawing, outside scene loads (ms, frame, all of it):");
    for (size_t k = 0; k < byWork.size() && k < 6; ++k) {
        const Sample& s = game[byWork[k]];
        std::printf(" %.2f (frame %zu in %s, %.2f)", (s.cpu - s.drawCpu) * 1e3, byWork[k],
                    s.state.c_str(), s.cpu * 1e3);
    }
    std::printf("\n");
    std::printf(
        "  the heaviest frames outside scene loads (CPU ms (of it drawing, the bare program's "
        "frame), pictures and texts made, KB uploaded, the frame's number, textures made or let "
        "go):");
    for (size_t k = 0; k < byCpu.size() && k < 8; ++k) {
        const Sample& s = game[byCpu[k]];
        const size_t before = byCpu[k] > 0 ? game[byCpu[k] - 1].textureBytes : 0;
        std::printf(" %.1f (%.1f, %.1f, %d, %d, %zu, frame %zu in %s, textures %+.1f MB",
                    s.cpu * 1000.0, s.drawCpu * 1000.0, raw[byCpu[k]].cpu * 1000.0, s.sprites,
                    s.texts, s.uploaded / 1024, byCpu[k], s.state.c_str(),
                    (static_cast<double>(s.textureBytes) - static_cast<double>(before)) / 1e6);
        for (const TextureRequest& r : s.created) {
            std::printf(", %s", Named(r).c_str());
        }
        std::printf(")");
    }
    // Every texture of at least a megabyte created outside the scene loads, with its frame.
    std::printf("\n  textures of a megabyte or more created outside scene loads:");
    for (size_t i = 0; i < game.size(); ++i) {
        for (const TextureRequest& r : game[i].created) {
            if (!loading[i] && size_t{4} * r.TexelWidth() * r.TexelHeight() >= size_t{1} << 20) {
                std::printf(" %s (frame %zu, %.1f ms)", Named(r).c_str(), i, game[i].cpu * 1e3);
            }
        }
    }
    std::sort(atPeak.begin(), atPeak.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    size_t texts = 0;
    for (const auto& [request, bytes] : atPeak) {
        texts += request.kind == TextureRequest::Kind::Text ? bytes : 0;
    }
    std::printf(
        "\n  the most texture memory held %zu textures, %.1f MB of them lines of text; the "
        "largest:",
        atPeak.size(), static_cast<double>(texts) / 1e6);
    for (size_t k = 0; k < atPeak.size() && k < 8; ++k) {
        std::printf(" %s %.1f MB", Named(atPeak[k].first).c_str(),
                    static_cast<double>(atPeak[k].second) / 1e6);
    }
    std::printf("\n  they started at (CLOCK_MONOTONIC s, for perf record -k mono; wall ms):");
    for (size_t k = 0; k < byCpu.size() && k < 8; ++k) {
        std::printf(" %.4f:%.1f", game[byCpu[k]].start, game[byCpu[k]].wall * 1e3);
    }
    std::printf("\n");
    return true;
}

// The bare program's side as a device: the engine builds the same lists, and they are drawn
// straight through SDL with every texture rasterized once and kept (the floor's own memory).
class BareDevice final : public RenderDevice {
public:
    BareDevice(SDL_Renderer* renderer, int width, int height)
        : _renderer(renderer), _drawing(renderer), _width(width), _height(height) {}
    ~BareDevice() override {
        for (auto& [_, f] : _fonts) {
            TTF_CloseFont(f);
        }
    }
    int OutputWidth() const override { return _width; }
    int OutputHeight() const override { return _height; }
    TextSize MeasureText(const std::string& f, int px, const std::string& t) override {
        TTF_Font*& font = _fonts[{f, px}];
        if (font == nullptr) {
            font = TTF_OpenFont(f.c_str(), px);
        }
        TextSize size;
        if (font != nullptr) {
            TTF_SizeUTF8(font, t.c_str(), &size.width, &size.height);
        }
        return size;
    }
    void Submit(const DrawList& list) override {
        _drawing.Prepare(list);
        _drawing.Draw(list);
        bench::FinishFrame(_renderer);
        StopIfAsked();
    }
    bool SaveScreenshot(const DrawList&, const std::string&, std::string& error) override {
        error = "the bare side takes no screenshots";
        return false;
    }
    void ReleaseTextures() override {}

private:
    SDL_Renderer* _renderer;
    bench::RawDrawing _drawing;
    std::map<std::pair<std::string, int>, TTF_Font*> _fonts;
    int _width;
    int _height;
};

struct MemoryFigures final {
    double peakRss = 0.0;    // MB, the whole process at its most
    double heapAtEnd = 0.0;  // MB of heap in use when the session ended (before teardown)
    double peakTextures = 0.0;
    int frames = 0;
};

double PeakRssMb() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double HeapInUseMb() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / 1e6;
}

// One side of the memory run, in the process it has to itself. False when it cannot run.
bool PlayForMemory(int width, int height, bool bare, MemoryFigures& out, std::string& error) {
    bench::PrepareGame(bare ? "ozrith-session-bench-bare" : "ozrith-session-bench-game", 11);
    std::unique_ptr<SdlRenderDevice> device;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<RenderDevice> drawing;
    if (bare) {
        window = SDL_CreateWindow("bare", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        renderer =
            window == nullptr ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (window != nullptr && renderer == nullptr) {
            renderer = SDL_CreateRenderer(window, -1, 0);
        }
        if (renderer == nullptr) {
            error = std::string("no bare window: ") + SDL_GetError();
            return false;
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        drawing = std::make_unique<BareDevice>(renderer, width, height);
    } else {
        device = bench::OffscreenDevice(width, height, error);
        if (device == nullptr) {
            return false;
        }
    }
    size_t peakTextures = 0;
    {
        RenderDevice* render = drawing.get();
        std::unique_ptr<Watched> watched;
        if (device != nullptr) {
            watched = std::make_unique<Watched>(*device);
            watched->onScene = [](int) {};
            watched->onSubmit = [&](const DrawList&) {
                peakTextures = std::max(peakTextures, device->Textures().bytes);
                ++out.frames;
            };
            render = watched.get();
        }
        RecordingAudioBackend silent;
        Engine engine(EngineConfig{.render = render, .audio = &silent, .presentEveryFrame = true});
        Scenes::RegisterAll();
        engine.Start(static_cast<int>(Enums::Scene::TITLE));
        app::Driver driver(engine, [](const std::string&) {});
        const app::DriverResult result = driver.Run(app::ParseScript(kSession));
        if (result.exitCode != 0) {
            error = "the session stopped: " + result.error;
            return false;
        }
        out.heapAtEnd = HeapInUseMb();
    }
    Services::Reset();
    drawing.reset();
    device.reset();
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
    out.peakRss = PeakRssMb();
    out.peakTextures = static_cast<double>(peakTextures) / 1e6;
    return true;
}

// Runs one side in a child process on a video driver; its figures come back through a pipe.
bool MeasureInChild(const std::string& driver, int width, int height, bool bare, MemoryFigures& out,
                    std::string& error) {
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) {
        error = "no pipe";
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        error = "cannot fork";
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        SDL_setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
        MemoryFigures figures;
        std::string why;
        bool ok = bench::StartSdl(SDL_INIT_VIDEO | SDL_INIT_TIMER) && TTF_Init() == 0;
        if (!ok) {
            why = SDL_GetError();
        } else {
            ok = PlayForMemory(width, height, bare, figures, why);
        }
        char line[400];
        const int n = ok ? std::snprintf(line, sizeof line, "ok %f %f %f %d", figures.peakRss,
                                         figures.heapAtEnd, figures.peakTextures, figures.frames)
                         : std::snprintf(line, sizeof line, "fail %s", why.c_str());
        bench::RemoveGameFolders();
        if (write(fds[1], line, static_cast<size_t>(std::min<int>(n, sizeof line - 1))) < 0) {
            _exit(3);
        }
        close(fds[1]);
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    std::string reply;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);) {
        if (g_stopSignal != 0) {
            kill(pid, SIGTERM);  // the child removes its own folder
            break;
        }
        reply.append(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0)));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    StopIfAsked();
    std::istringstream in(reply);
    std::string word;
    in >> word;
    if (word != "ok") {
        std::getline(in, error);
        if (error.empty()) {
            error = "the run ended without figures (status " + std::to_string(status) + ")";
        }
        return false;
    }
    in >> out.peakRss >> out.heapAtEnd >> out.peakTextures >> out.frames;
    return true;
}

// The peak process memory of the game beside the bare program's, per video driver.
bool RunMemory(const std::vector<std::string>& drivers, int width, int height) {
    std::printf("%dx%d, peak memory of the whole process over a session, game beside bare:\n",
                width, height);
    bool any = false;
    for (const std::string& driver : drivers) {
        MemoryFigures game, bare;
        std::string error;
        if (!MeasureInChild(driver, width, height, false, game, error) ||
            !MeasureInChild(driver, width, height, true, bare, error)) {
            std::printf("  %-9s not measured: %s\n", driver.c_str(), error.c_str());
            continue;
        }
        any = true;
        std::printf(
            "  %-9s game %7.1f MB, bare %7.1f MB: %.2f x | heap in use at the end %.1f / %.1f "
            "MB | most texture memory %.1f MB | %d frames\n",
            driver.c_str(), game.peakRss, bare.peakRss, game.peakRss / bare.peakRss, game.heapAtEnd,
            bare.heapAtEnd, game.peakTextures, game.frames);
    }
    return any;
}

}  // namespace

int main(int argc, char** argv) {
    CatchStopSignals();
    std::vector<std::pair<int, int>> sizes;
    bool memory = false;
    std::vector<std::string> drivers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--memory") {
            memory = true;
            continue;
        }
        if (arg == "--drivers" && i + 1 < argc) {
            std::stringstream list(argv[++i]);
            for (std::string d; std::getline(list, d, ',');) {
                drivers.push_back(d);
            }
            continue;
        }
        int w = 0, h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
            std::fprintf(stderr,
                         "usage: ozrith_session_bench [--memory] [--drivers a,b] [WxH ...]\n");
            return 2;
        }
        sizes.emplace_back(w, h);
    }
    if (sizes.empty()) {
        sizes = {{1080, 2340}, {2160, 4680}};
    }
    if (memory) {
        // Each side in a process of its own, forked before this one starts SDL or any thread.
        if (drivers.empty()) {
            if (std::getenv("DISPLAY") != nullptr) {
                drivers.push_back("x11");
            }
            drivers.push_back("offscreen");
            drivers.push_back("dummy");
        }
        bool any = false;
        for (const auto& [w, h] : sizes) {
            any = RunMemory(drivers, w, h) || any;
        }
        return any ? 0 : 1;
    }
    // A real window when there is a display (xvfb-run), else SDL's offscreen driver.
    SDL_setenv("SDL_VIDEODRIVER", std::getenv("DISPLAY") != nullptr ? "x11" : "offscreen", 0);
    if (!bench::StartSdl(SDL_INIT_VIDEO | SDL_INIT_TIMER) || TTF_Init() != 0) {
        return 1;
    }
    std::printf("video driver %s\n", SDL_GetCurrentVideoDriver());
    for (const auto& [w, h] : sizes) {
        if (!RunSession(w, h)) {
            return 1;
        }
        StopIfAsked();
    }
    SDL_Quit();
    return 0;
}
