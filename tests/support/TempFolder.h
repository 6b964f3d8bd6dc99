// A fresh folder under the system's temporary directory for one test, removed afterwards.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace testsupport {

// Ties a directory on disk to an object's lifetime: construction empties and creates it,
// destruction deletes it with all its contents.
class TempFolder final {
public:
    explicit TempFolder(const std::string& purpose) {
        static std::atomic<int> counter{0};
        _path = std::filesystem::temp_directory_path() /
                ("ozrith-" + purpose + "-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++));
        // Process ids are reused, so a run that died early may have left a folder of this very
        // name.
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempFolder() {
        // The error_code overload reports filesystem errors without throwing; an exception leaving
        // a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    std::string File(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

}  // namespace testsupport
