// WebGL drawing: one shader, the frame's vertices and indices uploaded once, one draw per batch.
// Textures are rasterized by the browser and cached like the SDL device's. The browser has one
// thread for the page, so a picture is made a band of rows at a time, each frame giving the
// making a few milliseconds: a frame never waits for a large picture. Until a picture is made, a
// frame draws the nearest size of it already made. A scene's first frames, whose pictures have
// no size yet, are not drawn at all (the canvas keeps the frame before, under the curtain) and
// the page holds the game until they can be; once the scene is on the screen, a picture it shows
// for the first time (small ones, as a rule) is made on that frame.
#include "platform/render/web/WebRenderDevice.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/Assets.h"
#include "platform/render/Screen.h"
#include "platform/render/TextureCache.h"

// platform/render/web/webgl.js
extern "C" {
int ozrith_web_sprite_ready(const char* path);
int ozrith_web_sprite_band(const char* path, int width, int height, int cropX, int cropY,
                           int texelWidth, int y, int rows);
int ozrith_web_text_upload(const char* family, int pixelSize, const char* text, int width,
                           int height);
void ozrith_web_text_measure(const char* family, int pixelSize, const char* text, int* out);
int ozrith_web_screenshot(const char* path);
void ozrith_web_canvas_css_size(double* out);
}

namespace platform {
namespace {

constexpr const char* kCanvas = "#canvas";

// What a frame gives the making of pictures; a frame the page holds gives more, as nothing else
// runs in it. Well under a frame's time on a phone four times slower than this machine.
constexpr double kFrameBudgetMs = 3.0;
// A band of a large picture has about this many pixels (a tenth of a phone's screen): a few
// milliseconds on a slow phone, the first band of a picture a little more (the browser lays out
// its SVG then).
constexpr int kBandPixels = 1 << 17;

// Vertex colours are straight alpha; the textures are premultiplied on upload.
constexpr const char* kVertexShader = R"(
attribute vec2 aPosition;
attribute vec4 aColor;
attribute vec2 aUv;
uniform vec2 uLayout;
varying vec4 vColor;
varying vec2 vUv;
void main() {
    vColor = vec4(aColor.rgb * aColor.a, aColor.a);
    vUv = aUv;
    gl_Position = vec4(aPosition.x / uLayout.x * 2.0 - 1.0, 1.0 - aPosition.y / uLayout.y * 2.0,
                       0.0, 1.0);
})";
constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTexture;
varying vec4 vColor;
varying vec2 vUv;
void main() {
    gl_FragColor = texture2D(uTexture, vUv) * vColor;
})";

// Where a layout sits in the canvas: as large as fits, centred, bars on the other sides.
struct Placement {
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
};

Placement Place(int layoutW, int layoutH, int canvasW, int canvasH) {
    const auto lw = static_cast<float>(std::max(layoutW, 1));
    const auto lh = static_cast<float>(std::max(layoutH, 1));
    Placement p;
    p.scale = std::min(static_cast<float>(canvasW) / lw, static_cast<float>(canvasH) / lh);
    p.x = std::floor((static_cast<float>(canvasW) - lw * p.scale) * 0.5f);
    p.y = std::floor((static_cast<float>(canvasH) - lh * p.scale) * 0.5f);
    return p;
}

void DeleteTexture(GLuint texture) {
    glDeleteTextures(1, &texture);
}

// The family a font file was registered under by the page: its file name without the extension.
std::string FontFamily(const std::string& fontFile) {
    const size_t slash = fontFile.find_last_of('/');
    std::string name = slash == std::string::npos ? fontFile : fontFile.substr(slash + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) {
        name.resize(dot);
    }
    return name;
}

// No status is asked for here: asking waits for the GPU to finish compiling.
GLuint Compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void LogCompileErrors(GLuint shader) {
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char info[512] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        Log::Line(std::string("cannot compile a shader: ") + info);
    }
}

}  // namespace

struct WebRenderDevice::Impl {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    int major = 0;
    GLuint program = 0;
    GLuint vertexShader = 0;  // until the program is linked
    GLuint fragmentShader = 0;
    bool linking = false;   // linked, not yet asked how it went
    bool parallel = false;  // KHR_parallel_shader_compile is on
    GLint layoutUniform = -1;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    int canvasW = 1;
    int canvasH = 1;
    TextureCache<GLuint> textures;
    uint64_t frame = 0;
    bool lost = false;     // the browser took the GPU context away (a phone under memory pressure)
    bool drawn = false;    // the last frame submitted was drawn
    bool waiting = false;  // it was not: a picture it shows has no size made yet
    DrawList held;         // that frame, to draw once its pictures are made
    bool shown = false;    // the scene's first frame was drawn

    // A texture in the making: rows [0, row) are uploaded. A picture has one size in the making
    // at a time; `needed` when a frame waits for it with no other size to draw.
    struct Job final {
        TextureRequest request;
        GLuint texture = 0;
        int row = 0;
        bool needed = false;
    };
    std::vector<Job> jobs;
    // The texture each batch of the frame being drawn draws.
    std::vector<GLuint> resolved;

    ~Impl() {
        ReleaseAll();
        if (context > 0) {
            emscripten_webgl_destroy_context(context);
        }
    }

    void ReleaseAll() {
        DropJobs();
        textures.Clear(DeleteTexture);
    }

    void DropJobs() {
        for (const Job& job : jobs) {
            if (job.texture != 0 && !lost) {
                glDeleteTextures(1, &job.texture);
            }
        }
        jobs.clear();
        waiting = false;
    }

    bool Setup() { return StartSetup() && FinishSetup(); }

    // The program is compiled and linked by the GPU while the page goes on: asking how that went
    // waits for it (a phone's tens of milliseconds at the start), so FinishSetup asks later.
    bool StartSetup() {
        // The 32-bit indices: part of WebGL 2, an extension every WebGL 1 browser has.
        if (major == 1 &&
            emscripten_webgl_enable_extension(context, "OES_element_index_uint") == 0) {
            Log::Line("this browser's WebGL 1 has no 32-bit indices");
            return false;
        }
        // Where the browser can say whether the compiling is done without waiting for it.
        parallel = emscripten_webgl_enable_extension(context, "KHR_parallel_shader_compile") != 0;
        program = glCreateProgram();
        vertexShader = Compile(GL_VERTEX_SHADER, kVertexShader);
        fragmentShader = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
        glAttachShader(program, vertexShader);
        glAttachShader(program, fragmentShader);
        glBindAttribLocation(program, 0, "aPosition");
        glBindAttribLocation(program, 1, "aColor");
        glBindAttribLocation(program, 2, "aUv");
        glLinkProgram(program);
        linking = true;
        glGenBuffers(1, &vertexBuffer);
        glGenBuffers(1, &indexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        const auto stride = static_cast<GLsizei>(sizeof(Vertex));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(Vertex, x)));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(Vertex, r)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(Vertex, u)));
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
        glFlush();  // the compiling starts now
        return true;
    }

    // False while the browser says the program is still being compiled (it can say so only
    // with KHR_parallel_shader_compile; without it, asking waits).
    bool SetupDone() {
        if (!linking || !parallel || lost) {
            return true;
        }
        constexpr GLenum kCompletionStatus = 0x91B1;  // COMPLETION_STATUS_KHR
        GLint done = 0;
        glGetProgramiv(program, kCompletionStatus, &done);
        return done != 0;
    }

    bool FinishSetup() {
        if (!linking) {
            return true;
        }
        linking = false;
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked == 0) {
            LogCompileErrors(vertexShader);
            LogCompileErrors(fragmentShader);
        }
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
        vertexShader = fragmentShader = 0;
        if (linked == 0) {
            return false;
        }
        glUseProgram(program);
        layoutUniform = glGetUniformLocation(program, "uLayout");
        glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
        return true;
    }

    static size_t BytesOf(const TextureRequest& request) {
        return static_cast<size_t>(request.TexelWidth()) *
               static_cast<size_t>(request.TexelHeight()) * 4;
    }

    static bool SameJob(const Job& job, const TextureRequest& request) {
        if (job.request.kind != request.kind) {
            return false;
        }
        if (request.kind == TextureRequest::Kind::Sprite && !request.Cropped()) {
            return job.request.asset == request.asset && !job.request.Cropped();
        }
        return job.request == request;
    }

    // Puts a request nothing made draws in the making (one size of a picture at a time).
    void Queue(const TextureRequest& request, bool needed) {
        for (Job& job : jobs) {
            if (SameJob(job, request)) {
                job.needed = job.needed || needed;
                return;
            }
        }
        jobs.push_back(Job{textures.ToMake(request), 0, 0, needed});
    }

    // A sprite the page is still decoding waits (its decoding is started); a text never does.
    static bool CanMake(const Job& job) {
        return job.request.kind != TextureRequest::Kind::Sprite ||
               ozrith_web_sprite_ready(Assets::Sprite(job.request.asset).path.c_str()) != 0;
    }

    void Finish(Job& job, bool ok) {
        if (!ok && job.texture != 0) {
            glDeleteTextures(1, &job.texture);
            job.texture = 0;
        }
        // A failed request keeps an empty entry, so it is not tried again every frame.
        textures.Add(
            job.request, job.texture, frame,
            [](GLuint, const TextureRequest& r) { return BytesOf(r); }, DeleteTexture);
        job.texture = 0;
    }

    // Moves a job on by a band; true when it is finished.
    bool Step(Job& job) {
        const TextureRequest& r = job.request;
        const int w = r.TexelWidth(), h = r.TexelHeight();
        if (w <= 0 || h <= 0) {
            Finish(job, false);
            return true;
        }
        if (job.texture == 0) {
            glGenTextures(1, &job.texture);
            glBindTexture(GL_TEXTURE_2D, job.texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        } else {
            glBindTexture(GL_TEXTURE_2D, job.texture);
        }
        if (r.kind == TextureRequest::Kind::Text) {
            const TextLine& line = TextCache::Get(r.asset);
            const bool ok =
                ozrith_web_text_upload(FontFamily(Assets::FontPath(line.font)).c_str(),
                                       line.pixelSize, line.text.c_str(), r.width, r.height) != 0;
            Finish(job, ok);
            return true;
        }
        const int rows = std::min(h - job.row, std::max(kBandPixels / w, 1));
        const SpriteInfo& info = Assets::Sprite(r.asset);
        const bool ok = ozrith_web_sprite_band(info.path.c_str(), r.width, r.height, r.cropX,
                                               r.cropY, w, job.row, rows) != 0;
        if (!ok) {
            Log::Line("cannot rasterize sprite " + info.path);
            Finish(job, false);
            return true;
        }
        job.row += rows;
        if (job.row < h) {
            return false;
        }
        Finish(job, true);
        return true;
    }

    // Makes pictures for about `budgetMs`, those a frame waits for first; at least one band when
    // any can be made, so the making always moves on.
    // True when it made a band.
    bool Pump(double budgetMs) {
        if (lost || jobs.empty() || budgetMs <= 0.0) {
            return false;
        }
        bool made = false;
        emscripten_webgl_make_context_current(context);
        const double start = emscripten_get_now();
        for (bool first = true;; first = false) {
            const double left = budgetMs - (emscripten_get_now() - start);
            if (!first && left <= 0.0) {
                break;
            }
            // Sizes made meanwhile may have made a job redundant.
            std::erase_if(jobs, [&](const Job& job) {
                return job.texture == 0 && textures.Has(job.request);
            });
            auto next = std::find_if(jobs.begin(), jobs.end(),
                                     [&](const Job& job) { return job.needed && CanMake(job); });
            if (next == jobs.end()) {
                next = std::find_if(jobs.begin(), jobs.end(),
                                    [&](const Job& job) { return CanMake(job); });
            }
            if (next == jobs.end()) {
                break;
            }
            made = true;
            if (Step(*next)) {
                jobs.erase(next);
            }
        }
        return made;
    }

    // Finishes every picture a frame waits for that can be made now.
    void MakeNeeded() {
        emscripten_webgl_make_context_current(context);
        for (auto job = jobs.begin(); job != jobs.end();) {
            if (!job->needed || !CanMake(*job)) {
                ++job;
                continue;
            }
            while (!Step(*job)) {
            }
            job = jobs.erase(job);
        }
    }

    // The pictures the scene held at the end of its last visit go in the making now, before its
    // first frames need them.
    void StartScene(int scene, int width, int height) {
        DropJobs();
        shown = false;
        const auto& plan = textures.StartScene(scene, width, height, DeleteTexture);
        if (lost) {
            return;
        }
        for (const TextureRequest& request : plan) {
            Queue(request, false);
        }
    }

    // What a batch draws: its texture, else the nearest size of its picture; nothing when neither
    // is made (false), or when its picture could not be made (true, with texture 0).
    bool Lookup(const TextureRequest& request, GLuint& texture) {
        if (const auto found = textures.Find(request, frame)) {
            texture = *found;
            return true;
        }
        texture = request.kind == TextureRequest::Kind::Sprite && !request.Cropped()
                      ? textures.Nearest(request, frame)
                      : 0;
        return texture != 0;
    }

    // A frame with a picture that has no size made yet is left out whole (the canvas keeps the
    // one before) and kept, unless `partial` asks for what can be drawn now (a screenshot, which
    // first makes every picture that is decoded).
    void Draw(const DrawList& list, bool partial, double budgetMs = kFrameBudgetMs) {
        drawn = false;
        waiting = false;
        if (linking && !FinishSetup()) {
            Log::Line("cannot set up WebGL drawing");
            lost = true;
        }
        if (lost) {
            return;
        }
        ++frame;
        for (const DrawBatch& batch : list.batches) {
            if (!textures.Has(batch.texture)) {
                GLuint nearest = 0;
                Queue(batch.texture, !Lookup(batch.texture, nearest));
            }
        }
        // A scene's first frame leaves the making to the tasks after it (the page holds the
        // game until its pictures are made): that frame already runs every object's first
        // update.
        Pump(partial ? std::numeric_limits<double>::infinity() : shown ? budgetMs : 0.0);
        resolved.resize(list.batches.size());
        bool whole = true;
        for (size_t i = 0; i < list.batches.size(); ++i) {
            whole = Lookup(list.batches[i].texture, resolved[i]) && whole;
        }
        if (!whole && shown && !partial) {
            // A scene on the screen never waits (a finger may be on it): a picture it shows for
            // the first time is made on this frame, and one still being decoded shows once it is.
            MakeNeeded();
            for (size_t i = 0; i < list.batches.size(); ++i) {
                Lookup(list.batches[i].texture, resolved[i]);
            }
            whole = true;
        }
        if (!whole && !partial) {
            waiting = true;
            if (&list != &held) {
                held = list;
            }
            return;
        }
        drawn = true;
        shown = true;
        emscripten_webgl_make_context_current(context);
        const Placement at = Place(list.width, list.height, canvasW, canvasH);
        const int vx = static_cast<int>(at.x), vy = static_cast<int>(at.y);
        const int vw = static_cast<int>(std::lround(static_cast<float>(list.width) * at.scale));
        const int vh = static_cast<int>(std::lround(static_cast<float>(list.height) * at.scale));
        const bool bars = vx != 0 || vy != 0 || vw != canvasW || vh != canvasH;
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, canvasW, canvasH);
        if (bars) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
            // GL counts rows from the bottom.
            glScissor(vx, canvasH - vy - vh, vw, vh);
        }
        glClearColor(list.clear.r, list.clear.g, list.clear.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(vx, canvasH - vy - vh, vw, vh);
        if (list.batches.empty()) {
            return;
        }
        glUseProgram(program);
        glUniform2f(layoutUniform, static_cast<float>(std::max(list.width, 1)),
                    static_cast<float>(std::max(list.height, 1)));
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.vertices.size() * sizeof(Vertex)),
                     list.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.indices.size() * sizeof(int)),
                     list.indices.data(), GL_STREAM_DRAW);
        for (size_t i = 0; i < list.batches.size(); ++i) {
            const DrawBatch& batch = list.batches[i];
            const GLuint texture = resolved[i];
            if (texture == 0 || batch.indexCount == 0) {
                continue;
            }
            glBindTexture(GL_TEXTURE_2D, texture);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(batch.firstIndex * sizeof(int)));
        }
        textures.Evict(frame, DeleteTexture);
    }
};

namespace {
// A lost context is given back empty: the program, the buffers and every texture are made again.
EM_BOOL OnContextLost(int, const void*, void* data) {
    static_cast<WebRenderDevice::Impl*>(data)->lost = true;
    return EM_TRUE;  // ask for it back
}
EM_BOOL OnContextRestored(int, const void*, void* data) {
    auto* impl = static_cast<WebRenderDevice::Impl*>(data);
    impl->DropJobs();  // their textures went with the context
    impl->textures.Forget();
    impl->shown = false;
    emscripten_webgl_make_context_current(impl->context);
    impl->lost = !impl->Setup();
    if (impl->lost) {
        Log::Line("cannot set up WebGL drawing again after the context was lost");
    }
    return EM_TRUE;
}
}  // namespace

WebRenderDevice::WebRenderDevice(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {
    emscripten_set_webglcontextlost_callback(kCanvas, _impl.get(), EM_TRUE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, _impl.get(), EM_TRUE, OnContextRestored);
}
WebRenderDevice::~WebRenderDevice() = default;

std::unique_ptr<WebRenderDevice> WebRenderDevice::Create(std::string& error) {
    auto impl = std::make_unique<Impl>();
    // The page (web/index.html) makes the context before its first paint with these same
    // attributes; asked again, the browser hands that one back. Keep the two alike.
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_TRUE;
    // Turning on every extension costs start-up time; only WebGL 1 needs one (below).
    attributes.enableExtensionsByDefault = EM_FALSE;
    for (const int major : {2, 1}) {
        attributes.majorVersion = major;
        impl->context = emscripten_webgl_create_context(kCanvas, &attributes);
        if (impl->context > 0) {
            impl->major = major;
            break;
        }
    }
    if (impl->context <= 0) {
        error = "this browser cannot draw with WebGL";
        return nullptr;
    }
    emscripten_webgl_make_context_current(impl->context);
    // The page gave the canvas its size before the context was made (a drawing buffer made
    // again at a new size costs a phone tens of milliseconds); FitCanvas keeps it when it fits.
    emscripten_get_canvas_element_size(kCanvas, &impl->canvasW, &impl->canvasH);
    if (!impl->StartSetup()) {
        error = "cannot set up WebGL drawing";
        return nullptr;
    }
    auto device = std::unique_ptr<WebRenderDevice>(new WebRenderDevice(std::move(impl)));
    device->FitCanvas();
    return device;
}

bool WebRenderDevice::SetupDone() {
    return _impl->SetupDone();
}

bool WebRenderDevice::FinishSetup(std::string& error) {
    if (_impl->lost || _impl->FinishSetup()) {
        return true;  // a lost context is set up again when the browser gives it back
    }
    _impl->lost = true;
    error = "cannot set up WebGL drawing";
    return false;
}

void WebRenderDevice::CssSize(double& width, double& height) {
    double size[2] = {0.0, 0.0};
    ozrith_web_canvas_css_size(size);
    width = size[0];
    height = size[1];
}

bool WebRenderDevice::FitCanvas() {
    double cssW = 0.0, cssH = 0.0;
    CssSize(cssW, cssH);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
    if (w == _impl->canvasW && h == _impl->canvasH) {
        return false;
    }
    emscripten_set_canvas_element_size(kCanvas, w, h);
    _impl->canvasW = w;
    _impl->canvasH = h;
    return true;
}

int WebRenderDevice::OutputWidth() const {
    return _impl->canvasW;
}

int WebRenderDevice::OutputHeight() const {
    return _impl->canvasH;
}

TextSize WebRenderDevice::MeasureText(const std::string& fontFile, int pixelSize,
                                      const std::string& text) {
    // A scene lays out the same lines again and again; the browser's measuring sets a font each
    // time. Bounded: a long session's scores never pile up.
    static std::unordered_map<std::string, TextSize> measured;
    constexpr size_t kMeasuredMost = 1024;
    std::string key = fontFile;
    key += '\0';
    key += std::to_string(pixelSize);
    key += '\0';
    key += text;
    if (const auto known = measured.find(key); known != measured.end()) {
        return known->second;
    }
    int out[2] = {0, 0};
    ozrith_web_text_measure(FontFamily(fontFile).c_str(), pixelSize, text.c_str(), out);
    if (measured.size() >= kMeasuredMost) {
        measured.clear();
    }
    const TextSize size{out[0], out[1]};
    measured.emplace(std::move(key), size);
    return size;
}

void WebRenderDevice::Submit(const DrawList& list) {
    _impl->Draw(list, false);
}

bool WebRenderDevice::Drawn() const {
    return _impl->drawn;
}

bool WebRenderDevice::Waiting() const {
    return _impl->waiting;
}

bool WebRenderDevice::MakePictures(double budgetMs) {
    return _impl->Pump(budgetMs);
}

void WebRenderDevice::DrawHeld() {
    if (_impl->waiting) {
        _impl->Draw(_impl->held, false, 0.0);
    }
}

bool WebRenderDevice::SaveScreenshot(const DrawList& list, const std::string& path,
                                     std::string& error) {
    // Read back in the same task as the drawing, before the browser presents and clears it.
    _impl->Draw(list, true);
    if (ozrith_web_screenshot(path.c_str()) == 0) {
        error = "cannot write screenshot " + path;
        return false;
    }
    return true;
}

void WebRenderDevice::ReleaseTextures() {
    _impl->ReleaseAll();
}

void WebRenderDevice::StartScene(int scene, int width, int height) {
    _impl->StartScene(scene, width, height);
}

TextureMemory WebRenderDevice::Textures() const {
    return _impl->textures.Memory();
}

RasterizationCounts WebRenderDevice::Rasterizations() const {
    return _impl->textures.Made();
}

void WebRenderDevice::CanvasToLayout(float& x, float& y) const {
    const Placement at = Place(Screen::Width(), Screen::Height(), _impl->canvasW, _impl->canvasH);
    x = (x - at.x) / at.scale;
    y = (y - at.y) / at.scale;
}

void WebRenderDevice::LayoutToCanvas(float& x, float& y) const {
    const Placement at = Place(Screen::Width(), Screen::Height(), _impl->canvasW, _impl->canvasH);
    x = x * at.scale + at.x;
    y = y * at.scale + at.y;
}

std::string WebRenderDevice::ApiName() const {
    return _impl->major == 2 ? "WebGL 2" : "WebGL 1";
}

}  // namespace platform
