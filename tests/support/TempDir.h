// A fresh folder under the system's temporary directory, removed with the object.
#pragma once

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

namespace testsupport {

class TempDir final {
public:
    TempDir() {
        std::random_device rd;
        _path = std::filesystem::temp_directory_path() /
                ("ozrith-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path() const { return _path.string(); }
    std::string File(const std::string& name) const { return (_path / name).string(); }
    // A folder path inside this one exactly `length` bytes long, in parts of at most 200 (not
    // made): for folders whose path leaves no room for the names inside.
    std::string PathOfLength(size_t length) const {
        std::string path = Path();
        while (path.size() < length) {
            path += '/';
            path.append(std::min<size_t>(200, length - path.size()), 'd');
        }
        return path;
    }

private:
    std::filesystem::path _path;
};

}  // namespace testsupport
