// An asset folder made for one test: SVG artboards of chosen sizes under sprites/, set as the
// asset root for the test's life. Sprite ids live for the whole program, so each test names its
// sprites uniquely.
#pragma once

#include <fstream>
#include <string>

#include "platform/render/Assets.h"
#include "support/TempDir.h"

namespace testsupport {

class SpriteFolder final {
public:
    SpriteFolder() : _before(platform::Assets::Root()) {
        std::filesystem::create_directories(_dir.File("sprites"));
        platform::Assets::SetRoot(_dir.Path());
    }
    ~SpriteFolder() { platform::Assets::SetRoot(_before); }
    SpriteFolder(const SpriteFolder&) = delete;
    SpriteFolder& operator=(const SpriteFolder&) = delete;

    // Writes sprites/NAME.svg whose opening tag carries `attributes`.
    void Add(const std::string& name, const std::string& attributes) const {
        std::ofstream(_dir.File("sprites/" + name + ".svg"))
            << "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " << attributes
            << ">\n  <rect width=\"10\" height=\"10\" fill=\"#ffffff\"/>\n</svg>\n";
    }
    // An artboard of w x h SVG units (w / 100 world units wide).
    void AddBox(const std::string& name, int w, int h, const std::string& extra = "") const {
        Add(name, "viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\" " + extra);
    }
    // A 100 x 100 artboard filled by one shape of one colour: `shape` is "rect" or "circle".
    void AddFilled(const std::string& name, const std::string& shape,
                   const std::string& colour) const {
        const std::string body = shape == "circle" ? "<circle cx=\"50\" cy=\"50\" r=\"50\""
                                                   : "<rect width=\"100\" height=\"100\"";
        std::ofstream(_dir.File("sprites/" + name + ".svg"))
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" << body
            << " fill=\"" << colour << "\"/></svg>";
    }
    const TempDir& Folder() const { return _dir; }

private:
    TempDir _dir;
    std::string _before;
};

}  // namespace testsupport
