// POSIX file handling for the data folder.
#include "platform/storage/Storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"

namespace platform {
namespace {

std::string& DataRef() {
    static std::string path = ".";
    return path;
}

std::optional<size_t> g_failAfter;
void (*g_onChange)() = nullptr;

void Changed() {
    if (g_onChange != nullptr) {
        g_onChange();
    }
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    size_t limit = size;
    bool injectFailure = false;
    if (g_failAfter) {
        limit = std::min(size, *g_failAfter);
        injectFailure = true;
        g_failAfter.reset();
    }
    size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::write(fd, data + done, limit - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (injectFailure) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

void Storage::SetDataPath(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    DataRef() = std::move(folder);
}
const std::string& Storage::DataPath() {
    return DataRef();
}
std::string Storage::PathInData(const std::string& name) {
    return DataRef() + (name.starts_with('/') ? "" : "/") + name;
}

bool Storage::FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::vector<uint8_t>> Storage::ReadFile(const std::string& path, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > maxBytes) {
        Log::Line("refusing to read " + path + ": " + std::to_string(size) + " bytes");
        return std::nullopt;
    }
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return std::nullopt;
    }
    return bytes;
}

bool Storage::ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path target(path);
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Line("cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    const bool written = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        Log::Line("cannot write " + path + ": " + std::strerror(written ? errno : writeErrno));
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Log::Line("cannot replace " + path + ": " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(target.parent_path());
    Changed();
    return true;
}

bool Storage::DeleteFile(const std::string& path) {
    std::error_code ec;
    const bool removed = std::filesystem::remove(path, ec);
    if (removed) {
        Changed();
    }
    return removed;
}

bool Storage::MoveAside(const std::string& path, const std::string& suffix) {
    const std::string aside = path + suffix;
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        Log::Line("cannot move " + path + " aside: " + std::strerror(errno));
        return false;
    }
    SyncFolder(std::filesystem::path(path).parent_path());
    Changed();
    return true;
}

bool Storage::EnsureFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

void Storage::SetOnChange(void (*listener)()) {
    g_onChange = listener;
}

void Storage::testing::FailNextWriteAfter(size_t bytes) {
    g_failAfter = bytes;
}

}  // namespace platform
