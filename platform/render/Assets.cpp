// Asset lookup and the sprite and text registries.
#include "platform/render/Assets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <unordered_map>

#include "platform/core/Log.h"

namespace platform {
namespace {

// Built on first use, so it is ready even for a caller that runs during static initialization.
// Until SetRoot is called, paths are relative to the working directory.
std::string& RootRef() {
    static std::string root = "assets";
    return root;
}

// A sprite's id is its index in `sprites`, and `ids` leads from the name to that index. Entries
// are only ever appended, which is what keeps an id valid for the life of the program.
struct SpriteRegistry {
    std::vector<SpriteInfo> sprites{SpriteInfo{}};  // id 0 draws nothing
    std::unordered_map<std::string, uint32_t> ids;
};

SpriteRegistry& Sprites() {
    static SpriteRegistry registry;
    return registry;
}

// The value of `name="..."` in a tag, the name after white space (so "width" is not read out
// of "stroke-width"), white space allowed around the '='. Scanned by hand: a regular expression
// built for each attribute cost a picture's first use about half a millisecond, on the frame that
// first shows it (a game's first roll of dice, the game-over panel).
std::optional<std::string> Attribute(const std::string& tag, const std::string& name) {
    const auto space = [&](size_t i) {
        return i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])) != 0;
    };
    // A hit that fails a test moves the search on by one character. For "width" in `<svg
    // stroke-width="2" width="40"`, the first hit follows a '-' and is skipped, and the second
    // gives 40.
    for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        if (at == 0 || !space(at - 1)) {
            continue;
        }
        size_t i = at + name.size();
        while (space(i)) {
            ++i;
        }
        if (i >= tag.size() || tag[i] != '=') {
            continue;
        }
        ++i;
        while (space(i)) {
            ++i;
        }
        if (i >= tag.size() || tag[i] != '"') {
            continue;
        }
        // The value may be empty: `x=""` gives an empty string, while an absent attribute gives
        // nullopt.
        const size_t end = tag.find('"', i + 1);
        if (end == std::string::npos) {
            return std::nullopt;  // no closing quote here means none after it either
        }
        return tag.substr(i + 1, end - i - 1);
    }
    return std::nullopt;
}

// Commas count as white space, so "0,0 200,100" gives four numbers. Reading stops at the first
// thing that is not a number and keeps what came before it, so "wide" gives an empty list.
std::vector<float> Numbers(const std::string& text) {
    std::vector<float> out;
    std::string cleaned = text;
    for (char& c : cleaned) {
        if (c == ',') {
            c = ' ';
        }
    }
    std::istringstream in(cleaned);
    float v = 0.0f;
    while (in >> v) {
        out.push_back(v);
    }
    return out;
}

// Whether the picture's content (after its <svg> tag) is nothing but one rectangle of a flat
// colour covering the view box.
bool IsPlainSheet(const std::string& text, size_t contentStart, const std::vector<float>& box) {
    // Comments go first, so one beside the rectangle does not stop the match. The class [\s\S] is
    // used because '.' does not match a line break.
    static const std::regex comments("<!--[\\s\\S]*?-->");
    const std::string content =
        std::regex_replace(text.substr(contentStart), comments, std::string());
    static const std::regex sheet("^\\s*<rect(\\s[^<>]*)/>\\s*</svg>\\s*$");
    std::smatch m;
    if (box.size() != 4 || !std::regex_match(content, m, sheet)) {
        return false;
    }
    const std::string rect = m[1].str();
    static const std::regex allowed("^(\\s+(x|y|width|height|fill)\\s*=\\s*\"[^\"]*\")*\\s*$");
    if (!std::regex_match(rect, allowed)) {
        return false;  // an opacity, a stroke, a transform or a rounded corner is not a sheet
    }
    // An absent x or y counts as 0, as in SVG. An absent width or height becomes -1, which equals
    // no positive view box size, so the sheet is refused.
    const auto number = [&](const char* name, float absent) {
        const auto n = Numbers(Attribute(rect, name).value_or(""));
        return n.empty() ? absent : n[0];
    };
    // A rectangle with no fill is black in SVG. A url( fill refers to a gradient or pattern, which
    // is not one flat colour.
    const std::string fill = Attribute(rect, "fill").value_or("#000000");
    return number("x", 0.0f) == box[0] && number("y", 0.0f) == box[1] &&
           number("width", -1.0f) == box[2] && number("height", -1.0f) == box[3] &&
           fill.find("url(") == std::string::npos;
}

// Reads the artboard size and slice borders from the <svg> element.
bool ReadSpriteInfo(SpriteInfo& info) {
    std::ifstream file(info.path);
    if (!file) {
        return false;
    }
    // Only the first 4096 bytes are read, so the whole <svg> tag has to end within them. The
    // string is then cut to what was really read.
    std::string head(4096, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(file.gcount()));
    const size_t start = head.find("<svg");
    const size_t end = head.find('>', start);
    if (start == std::string::npos || end == std::string::npos) {
        return false;
    }
    const std::string tag = head.substr(start, end - start);
    float w = 0.0f, h = 0.0f;
    std::vector<float> box;
    if (const auto viewBox = Attribute(tag, "viewBox")) {
        box = Numbers(*viewBox);
        if (box.size() == 4) {
            w = box[2];
            h = box[3];
        }
    }
    // The width and height attributes are used only when the view box gave no positive size.
    if (w <= 0.0f || h <= 0.0f) {
        // Read like the numbers above: a width of "" or "wide" is a broken picture, not a reason
        // to stop the game at start-up.
        const auto aw = Numbers(Attribute(tag, "width").value_or(""));
        const auto ah = Numbers(Attribute(tag, "height").value_or(""));
        if (!aw.empty() && !ah.empty()) {
            w = aw[0];
            h = ah[0];
        }
    }
    // Written as a negated test so that a NaN, for which every comparison is false, is refused
    // too.
    if (!(w > 0.0f && h > 0.0f && std::isfinite(w) && std::isfinite(h))) {
        return false;
    }
    info.width = w / SVG_UNITS_PER_WORLD_UNIT;
    info.height = h / SVG_UNITS_PER_WORLD_UNIT;
    if (const auto slice = Attribute(tag, "data-slice")) {
        const auto n = Numbers(*slice);
        // Fewer than four numbers leave the remaining borders at 0: "10 20" sets left to 0.1 and
        // top to 0.2.
        for (size_t i = 0; i < 4 && i < n.size(); ++i) {
            info.border[i] = n[i] / SVG_UNITS_PER_WORLD_UNIT;
        }
    }
    if (const auto detail = Attribute(tag, "data-detail")) {
        const auto n = Numbers(*detail);
        const bool valid =
            (n.size() == 1 || n.size() == 2) &&
            std::all_of(n.begin(), n.end(), [](float d) { return d > 0.0f && d <= 1.0f; });
        if (valid) {
            // With a single number, back() is that same number, so "0.5" applies to both axes and
            // "0.5 0.25" sets x and then y.
            info.detail[0] = n[0];
            info.detail[1] = n.back();
        } else {
            Log::Line("sprite " + info.name + ": data-detail \"" + *detail +
                      "\" is not one or two numbers above 0 and at most 1; drawn at full detail");
        }
    }
    // Read whole: a larger file is never a plain sheet.
    info.plain = file.eof() && IsPlainSheet(head, end + 1, box);
    return true;
}

struct TextRegistry {
    std::vector<TextLine> lines{TextLine{}};
    std::map<std::tuple<std::string, int, std::string>, uint32_t> ids;
    std::map<std::pair<std::string, std::string>, uint32_t> words;
};

TextRegistry& Texts() {
    static TextRegistry registry;
    return registry;
}

}  // namespace

void Assets::SetRoot(std::string folder) {
    RootRef() = std::move(folder);
}
const std::string& Assets::Root() {
    return RootRef();
}
std::string Assets::PathOf(const std::string& relative) {
    return RootRef() + "/" + relative;
}

// Tries the folders in order and takes the first that holds manifest.txt. The error_code overloads
// make an unreadable folder count as not found instead of throwing.
std::optional<std::string> Assets::Locate(const std::string& executableDir) {
    namespace fs = std::filesystem;
    const fs::path exe(executableDir);
    for (const fs::path& candidate :
         {exe / "assets", exe / ".." / "share" / "ozrith" / "assets", exe / ".." / "assets"}) {
        std::error_code ec;
        if (fs::exists(candidate / "manifest.txt", ec)) {
            return fs::weakly_canonical(candidate, ec).string();
        }
    }
    return std::nullopt;
}

// Manifest lines are paths relative to the root, and blank lines are skipped. If the manifest
// itself cannot be opened, it is the one file reported.
std::vector<std::string> Assets::MissingFiles() {
    std::vector<std::string> missing;
    std::ifstream manifest(PathOf("manifest.txt"));
    if (!manifest) {
        missing.push_back("manifest.txt");
        return missing;
    }
    std::string line;
    while (std::getline(manifest, line)) {
        if (!line.empty() && !std::filesystem::exists(PathOf(line))) {
            missing.push_back(line);
        }
    }
    return missing;
}

// A sprite that fails to load is registered as well, with `loaded` false and its default size, so
// later calls find the name and neither read the file nor log again.
uint32_t Assets::SpriteId(const std::string& name) {
    if (name.empty()) {
        return 0;
    }
    SpriteRegistry& r = Sprites();
    if (const auto it = r.ids.find(name); it != r.ids.end()) {
        return it->second;
    }
    SpriteInfo info;
    info.name = name;
    info.path = PathOf("sprites/" + name + ".svg");
    // Name and path must be set before this call: it opens the path and puts the name in its log
    // line.
    info.loaded = ReadSpriteInfo(info);
    if (!info.loaded) {
        Log::Line("missing or unreadable sprite: sprites/" + name + ".svg");
    }
    const auto id = static_cast<uint32_t>(r.sprites.size());
    r.sprites.push_back(std::move(info));
    r.ids[name] = id;
    return id;
}

// An id out of range gives entry 0. The reference points into a vector that grows, so it holds
// only until SpriteId registers another new name.
const SpriteInfo& Assets::Sprite(uint32_t id) {
    const SpriteRegistry& r = Sprites();
    return id < r.sprites.size() ? r.sprites[id] : r.sprites[0];
}

// A .ttf wins over an .otf. If neither exists, the .ttf path is still returned and remembered. The
// key includes the root folder, so a changed root is looked up afresh, and each thread has its own
// map, so no lock is needed.
std::string Assets::FontPath(const std::string& fontName) {
    // Every text asks at every frame, and the fonts beside the game do not change while it runs.
    thread_local std::unordered_map<std::string, std::string> found;
    const std::string stem = PathOf("fonts/" + fontName);
    if (const auto known = found.find(stem); known != found.end()) {
        return known->second;
    }
    std::string result = stem + ".ttf";
    for (const char* ext : {".ttf", ".otf"}) {
        if (std::filesystem::exists(stem + ext)) {
            result = stem + ext;
            break;
        }
    }
    found.emplace(stem, result);
    return result;
}

std::string Assets::SvgAtSize(const TextureRequest& request) {
    return SvgAtSize(Sprite(request.asset), request);
}

// Uses only its arguments and the file, not the registry, whereas the overload above looks the
// sprite up.
std::string Assets::SvgAtSize(const SpriteInfo& info, const TextureRequest& request) {
    std::ifstream file(info.path, std::ios::binary);
    if (!info.loaded || !file || request.width <= 0 || request.height <= 0) {
        return {};
    }
    std::ostringstream all;
    all << file.rdbuf();
    std::string text = all.str();
    const size_t start = text.find("<svg");
    const size_t end = text.find('>', start);
    if (start == std::string::npos || end == std::string::npos) {
        return {};
    }
    std::string tag = text.substr(start, end - start);
    // Without a usable view box, the origin is 0,0 and the size is turned back from world units
    // into SVG units.
    float vx = 0.0f, vy = 0.0f;
    float vw = info.width * SVG_UNITS_PER_WORLD_UNIT, vh = info.height * SVG_UNITS_PER_WORLD_UNIT;
    if (const auto viewBox = Attribute(tag, "viewBox")) {
        if (const auto n = Numbers(*viewBox); n.size() == 4 && n[2] > 0.0f && n[3] > 0.0f) {
            vx = n[0];
            vy = n[1];
            vw = n[2];
            vh = n[3];
        }
    }
    // The crop is in pixels of the whole picture, so it is scaled to view box units. With a view
    // box of 0 0 200 100, a 400x200 request and a 200x100 crop at 100,50, the result is 50 25 100
    // 50. The origin must move before vw and vh shrink, since it uses the full size.
    if (request.Cropped()) {
        const auto w = static_cast<float>(request.width), h = static_cast<float>(request.height);
        vx += vw * static_cast<float>(request.cropX) / w;
        vy += vh * static_cast<float>(request.cropY) / h;
        vw *= static_cast<float>(request.cropWidth) / w;
        vh *= static_cast<float>(request.cropHeight) / h;
    }
    // The slash of a self-closing root is taken off and put back last, so the new attributes land
    // before it.
    const bool selfClosing = !tag.empty() && tag.back() == '/';
    if (selfClosing) {
        tag.pop_back();
    }
    // The old sizing attributes have to go, since XML forbids the same attribute twice in a tag.
    // The leading \s keeps "stroke-width" whole.
    static const std::regex sizing(
        "\\s(width|height|viewBox|preserveAspectRatio)\\s*=\\s*\"[^\"]*\"");
    tag = std::regex_replace(tag, sizing, "");
    char sized[192];
    // Nine significant digits are enough to carry a float through text unchanged.
    std::snprintf(sized, sizeof sized,
                  " width=\"%d\" height=\"%d\" viewBox=\"%.9g %.9g %.9g %.9g\" "
                  "preserveAspectRatio=\"none\"",
                  request.TexelWidth(), request.TexelHeight(), static_cast<double>(vx),
                  static_cast<double>(vy), static_cast<double>(vw), static_cast<double>(vh));
    tag += sized;
    if (selfClosing) {
        tag += '/';
    }
    text.replace(start, end - start, tag);
    return text;
}

uint32_t TextCache::Intern(const std::string& font, int pixelSize, const std::string& text) {
    TextRegistry& r = Texts();
    auto key = std::make_tuple(font, pixelSize, text);
    if (const auto it = r.ids.find(key); it != r.ids.end()) {
        return it->second;
    }
    const auto id = static_cast<uint32_t>(r.lines.size());
    // The number is used only if the font and text are new; otherwise try_emplace keeps the old
    // one. The first text interned at 20 and then 30 pixels gets line ids 1 and 2, but `words` 1
    // for both.
    const auto words =
        r.words.try_emplace({font, text}, static_cast<uint32_t>(r.words.size() + 1)).first->second;
    r.lines.push_back(TextLine{font, pixelSize, text, words});
    r.ids.emplace(std::move(key), id);
    return id;
}

// As with sprites, an unknown id gives entry 0, and the reference holds only until Intern adds a
// line.
const TextLine& TextCache::Get(uint32_t id) {
    const TextRegistry& r = Texts();
    return id < r.lines.size() ? r.lines[id] : r.lines[0];
}

}  // namespace platform
