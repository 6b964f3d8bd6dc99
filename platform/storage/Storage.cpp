// POSIX file handling for the data folder.
#include "platform/storage/Storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <utility>

#include "platform/core/Log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Held just long enough to copy or swap the string, not during file work: DataPath hands back a
// copy, so the writer thread can ask for the folder while another thread sets it. Until
// SetDataPath is called, paths are relative to the working folder.
std::mutex g_dataMutex;
std::string g_dataPath = ".";

// Guards the three one-shot failures below. g_failAfter is optional because 0 is a real setting
// there (fail before the first byte), while the two ints hold an errno, for which 0 can mean none.
std::mutex g_failMutex;
std::optional<size_t> g_failAfter;
int g_failRead = 0;
int g_failFolderSync = 0;
// Unlike the one-shot failures, this one stays on until it is turned off again.
std::atomic<bool> g_diskFull{false};
std::atomic<uint64_t> g_folderSyncs{0};
std::atomic<Storage::Access> g_access{Storage::Access::READ_WRITE};
// The open descriptor is what holds the folder's lock; -1 while none is held.
int g_lockFd = -1;

// The suffix of a write's temporary file; mkostemp fills in the X's.
constexpr std::string_view TEMP_SUFFIX = ".tmp-";
// mkostemp needs exactly six X's at the end of the name. IsTemporaryOf recognises leftovers by
// this length, so the two must change together.
constexpr std::string_view TEMP_PATTERN = "XXXXXX";

// Refused by the launch's access: the caller writes nothing and says nothing.
bool Refused() {
    return g_access != Storage::Access::READ_WRITE;
}

void (*g_onChange)() = nullptr;

// Runs on the thread that made the change, which for a queued save can be the writer's thread, so
// a listener must not assume the main one.
void Changed() {
    if (g_onChange != nullptr) {
        g_onChange();
    }
}

int TakeInjectedReadFailure() {
    const std::lock_guard lock(g_failMutex);
    // Read and cleared under one lock, so that an injected failure strikes a single read.
    return std::exchange(g_failRead, 0);
}

std::optional<size_t> TakeInjectedFailure() {
    const std::lock_guard lock(g_failMutex);
    std::optional<size_t> failAfter = g_failAfter;
    g_failAfter.reset();
    return failAfter;
}

std::string Errno(int error) {
    return std::strerror(error);
}

// On false, errno holds the cause, and some of the bytes may already be in the file: cleaning up
// is the caller's part.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    if (g_diskFull) {
        errno = ENOSPC;
        return false;
    }
    size_t limit = size;
    const std::optional<size_t> failAfter = TakeInjectedFailure();
    if (failAfter) {
        // The bytes up to the limit are really written, so the caller's clean-up meets a true
        // partial file. With 10 bytes and a failure after 4, 4 reach the file; with a failure
        // after 100, all 10 do, and the write still reports a full disk.
        limit = std::min(size, *failAfter);
    }
    size_t done = 0;
    while (done < limit) {
        // write may take fewer bytes than asked, hence the loop; a signal before any byte was
        // taken (EINTR) only means asking again.
        const ssize_t n = ::write(fd, data + done, limit - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (failAfter) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

bool SyncFile(int fd) {
    if (g_diskFull) {
        errno = ENOSPC;
        return false;
    }
    return ::fsync(fd) == 0;
}

// Without it a rename or a removal may not survive a power cut: a failure is the change's failure.
bool SyncFolder(const fs::path& folder, std::string& error) {
    int injected = 0;
    {
        const std::lock_guard lock(g_failMutex);
        injected = std::exchange(g_failFolderSync, 0);
    }
    // A bare file name has an empty parent path, and open refuses an empty name, so the working
    // folder is named outright.
    const std::string name = folder.empty() ? "." : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    // Applied after the real sync, and errno is set last so that the message below gives the
    // injected cause.
    if (injected != 0) {
        ok = false;
        errno = injected;
    }
    // Saved before close, which may overwrite errno.
    const int syncErrno = errno;
    if (fd >= 0) {
        ::close(fd);
        // Counts each folder that could be opened, even when its sync then failed.
        ++g_folderSyncs;
    }
    if (!ok) {
        error = "cannot sync the folder " + name + ": " + std::strerror(syncErrno);
    }
    return ok;
}

// Makes `path + ".tmp-XXXXXX"` exclusively (owner-only, never through a link); -1 with errno.
int MakeTemporary(const std::string& path, std::string& temp) {
    // The name is built beside the target so that the later rename stays within one file system,
    // where it is atomic. mkostemp writes over the X's in place, hence the writable,
    // null-terminated copy; `temp` changes only on success.
    std::string pattern = path;
    pattern += TEMP_SUFFIX;
    pattern += TEMP_PATTERN;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
        temp.assign(name.data());
    }
    return fd;
}

// The data folder may be deleted while the game runs (a cleaner, the player): it is made again,
// but no other missing folder is ever created behind the caller's back.
bool RecreateIfDataFolder(const fs::path& folder) {
    const std::string data = Storage::DataPath();
    // The comparison is by text alone: "./saves" and "saves" match, but a link to the data folder
    // does not. An empty parent stands for the working folder.
    const fs::path normal = (folder.empty() ? fs::path(".") : folder).lexically_normal();
    if (normal != fs::path(data).lexically_normal()) {
        return false;
    }
    return Storage::EnsureFolder(data);
}

std::string KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "not a regular file";
}

Storage::FileRead Unreadable(std::string reason) {
    Storage::FileRead read;
    read.Result = Storage::FileRead::Status::UNREADABLE;
    read.Reason = std::move(reason);
    return read;
}

// Opens for appending without following a link; makes the data folder again when it has gone.
int OpenForAppend(const std::string& path) {
    // The second try comes only after the first found the folder gone and it was made again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_NONBLOCK keeps the open from hanging on a pipe without a reader. Other odd kinds of
        // file may still open, so callers check with fstat what they were given.
        const int fd =
            ::open(path.c_str(),
                   O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != ENOENT || attempt > 0 ||
            !RecreateIfDataFolder(fs::path(path).parent_path())) {
            return fd;
        }
    }
    return -1;
}

// Renames without ever replacing what is at `to`.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // These two say that the file system or the kernel does not know the flag. Anything else,
    // EEXIST included, is a real answer and goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
#endif
    // The file system cannot do it in one step: look first. Only another copy of the game could
    // slip in between.
    struct stat st {};
    // lstat rather than stat, so that a link pointing nowhere also counts as taken.
    if (::lstat(to.c_str(), &st) == 0) {
        // MoveAside goes on to the next number only on EEXIST, so this path must report a taken
        // name just as renameat2 does.
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Numbers past this are not the game's: counting on from one can never overflow.
constexpr int64_t MAX_ASIDE_NUMBER = int64_t{1} << 53;

// The number of a set-aside copy from its name: 0 for BASE itself, k for BASE.k.
std::optional<int64_t> AsideNumber(const std::string& name, const std::string& base) {
    if (name == base) {
        return 0;
    }
    // The length test comes first: it keeps the index of the dot in range and leaves at least one
    // character for the number.
    if (name.size() <= base.size() + 1 || !name.starts_with(base) || name[base.size()] != '.') {
        return std::nullopt;
    }
    const char* first = name.data() + base.size() + 1;
    const char* last = name.data() + name.size();
    int64_t number = 0;
    const auto [end, ec] = std::from_chars(first, last, number);
    // Only the spelling MoveAside itself produces is accepted. With base "save.bad", "save.bad.12"
    // gives 12, but "save.bad.012", "save.bad.0" and "save.bad.1x" give nothing. Were "012" taken
    // as 12, pruning would build the name "save.bad.12" and remove another file.
    if (ec != std::errc{} || end != last || number < 1 || number > MAX_ASIDE_NUMBER ||
        *first == '0') {
        return std::nullopt;
    }
    return number;
}

}  // namespace

void Storage::SetDataPath(std::string folder) {
    // A lone "/" is kept, as it is the root. Trailing slashes must go because RecreateIfDataFolder
    // compares this path with a file's parent path, which has none.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const std::lock_guard lock(g_dataMutex);
    g_dataPath = std::move(folder);
}
std::string Storage::DataPath() {
    const std::lock_guard lock(g_dataMutex);
    return g_dataPath;
}
std::string Storage::PathInData(const std::string& name) {
    return DataPath() + (name.starts_with('/') ? "" : "/") + name;
}

bool Storage::FileExists(const std::string& path) {
    // With no access, everything looks as if it were not there.
    if (g_access == Access::NONE) {
        return false;
    }
    struct stat st {};
    // stat follows links, so a link to a regular file counts, while a folder or a pipe at this
    // path does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Storage::FileRead Storage::Read(const std::string& path, size_t maxBytes) {
    FileRead read;
    if (g_access == Access::NONE) {
        return read;
    }
    // Looked at before opening: opening a pipe waits for a writer, and opening a device may do
    // anything the device likes.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // ENOTDIR means that part of the path is a file and not a folder, so nothing can be there:
        // the same untouched answer as for a missing file.
        if (errno == ENOENT || errno == ENOTDIR) {
            return read;
        }
        return Unreadable(Errno(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return Unreadable("it is " + KindOf(st.st_mode));
    }
    // O_NONBLOCK matters if a pipe took the name since the check above: the open returns at once
    // and the check on the descriptor rejects it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (const int injected = TakeInjectedReadFailure(); injected != 0 && fd >= 0) {
        ::close(fd);
        fd = -1;
        errno = injected;
    }
    if (fd < 0) {
        if (errno == ENOENT) {
            return read;
        }
        return Unreadable(Errno(errno));
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Checked again on what was opened: the name may have been swapped in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return Unreadable("it is " + KindOf(st.st_mode));
    }
    const auto tooLarge = [&](uint64_t size) {
        read.Result = FileRead::Status::TOO_LARGE;
        read.Reason = std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                      " expected";
        // Drops what was read so far, so a refused file hands over no partial content.
        read.Bytes.clear();
        return read;
    };
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        return tooLarge(static_cast<uint64_t>(st.st_size));
    }
    // Read to the end rather than trusting the size: the file may grow while it is read.
    read.Bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    for (;;) {
        // A full buffer does not prove the end of the file, so it grows to ask for more, up to one
        // byte past the limit. With a limit of 100 and a file of 100 bytes, it grows to 101 and
        // the next read returns 0: accepted. Had the file gained a byte meanwhile, all 101 would
        // fill and it is refused as too large.
        if (done == read.Bytes.size()) {
            if (read.Bytes.size() > maxBytes) {
                return tooLarge(read.Bytes.size());
            }
            read.Bytes.resize(std::min(maxBytes + 1, read.Bytes.size() + 4096));
            if (done == read.Bytes.size()) {
                break;
            }
        }
        const ssize_t n = ::read(fd, read.Bytes.data() + done, read.Bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Unreadable(Errno(errno));
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (done > maxBytes) {
        return tooLarge(done);
    }
    // Cuts off the spare room from growing, or the rest of the first size if the file shrank while
    // being read.
    read.Bytes.resize(done);
    read.Result = FileRead::Status::OK;
    return read;
}

std::optional<std::vector<uint8_t>> Storage::ReadFile(const std::string& path, size_t maxBytes) {
    FileRead read = Read(path, maxBytes);
    if (!read.Ok()) {
        // Only an oversized file is logged. Missing and unreadable both come back as nothing, so a
        // caller that must tell them apart uses Read.
        if (read.Result == FileRead::Status::TOO_LARGE) {
            Log::Line("refusing to read " + path + ": " + read.Reason);
        }
        return std::nullopt;
    }
    return std::move(read.Bytes);
}

bool Storage::ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (!ReplaceFile(path, bytes, error)) {
        // An empty error means that the launch may not write, which is not worth a line.
        if (!error.empty()) {
            Log::Line(error);
        }
        return false;
    }
    return true;
}

// The new content goes to a temporary file, is synced and closed, and only then renamed over the
// old one; the folder is synced last. Syncing before the rename matters: otherwise a power cut
// could leave the new name on content that had not reached the disk. Until the rename, each
// failure leaves the old file as it was.
bool Storage::ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes,
                          std::string& error) {
    if (Refused()) {
        error.clear();
        return false;
    }
    const fs::path folder = fs::path(path).parent_path();
    // A name of this write's own that no one can guess, made exclusively: a planted link or file
    // makes that one name fail, never the write go elsewhere.
    std::string temp;
    int fd = -1;
    bool recreated = false;
    // A success also goes through `continue` and ends the loop by its condition. A taken name is
    // tried again with another, up to 16 tries in all, and the data folder is made again at most
    // once, so a folder that keeps vanishing ends in an error.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        fd = MakeTemporary(path, temp);
        if (fd >= 0 || errno == EEXIST) {
            continue;
        }
        if (errno == ENOENT && !recreated && RecreateIfDataFolder(folder)) {
            recreated = true;
            continue;
        }
        break;
    }
    if (fd < 0) {
        error = "cannot write " + path + ": " + Errno(errno);
        return false;
    }
    const bool written = WriteAll(fd, bytes.data(), bytes.size()) && SyncFile(fd);
    const int writeErrno = errno;
    // Closed whether or not the write worked, and its result counts: some file systems report a
    // failed write only here.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + Errno(written ? errno : writeErrno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + Errno(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // In place, so the listener copies it; but not known to be kept, so it does not count.
    const bool synced = SyncFolder(folder, error);
    Changed();
    // False here still leaves the new content at `path`. SaveWriter then counts the file as not
    // landed and holds back removals of other files in its folder until a later write succeeds.
    return synced;
}

bool Storage::AppendFile(const std::string& path, const std::string& bytes, size_t maxBytes,
                         std::string& error) {
    if (Refused()) {
        error.clear();
        return false;
    }
    // Checked first, so that one piece always fits an empty file; the roll-over below relies on
    // it. Nothing is synced in this method, so a power cut can lose the latest lines.
    if (bytes.size() > maxBytes) {
        error = "cannot write " + path + ": " + std::to_string(bytes.size()) +
                " bytes at once, more than it may hold";
        return false;
    }
    int fd = -1;
    struct stat st {};
    // With a limit of 1000 and 950 bytes in the file, 50 more fit exactly. 100 more do not: the
    // file becomes NAME.1, replacing the previous one, and the second turn opens a new, empty
    // file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        fd = OpenForAppend(path);
        if (fd < 0) {
            error = "cannot write " + path + ": " +
                    (errno == ELOOP ? std::string("it is a link") : Errno(errno));
            return false;
        }
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error = "cannot write " + path + ": it is " + KindOf(st.st_mode);
            ::close(fd);
            return false;
        }
        if (static_cast<uint64_t>(st.st_size) + bytes.size() <= maxBytes) {
            break;
        }
        // Full: the older file goes to NAME.1; if even that fails, this one starts again empty,
        // so the bound holds whatever the folder allows.
        if (attempt == 0 && ::rename(path.c_str(), (path + ".1").c_str()) == 0) {
            ::close(fd);
            fd = -1;
            continue;
        }
        if (::ftruncate(fd, 0) != 0) {
            error = "cannot roll over " + path + ": " + Errno(errno);
            ::close(fd);
            return false;
        }
        // The size is also the length to cut back to if the write below fails, so it must follow
        // the truncation.
        st.st_size = 0;
        break;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!WriteAll(fd, data, bytes.size())) {
        // The message is built before ftruncate can change errno.
        error = "cannot write " + path + ": " + Errno(errno);
        // Cut back to where it was: a half line would break every reader of the log.
        if (::ftruncate(fd, st.st_size) != 0) {
            error += " (and cannot cut back the partial line)";
        }
        ::close(fd);
        return false;
    }
    ::close(fd);
    Changed();
    return true;
}

bool Storage::DeleteFile(const std::string& path) {
    std::string error;
    const bool removed = DeleteFile(path, error);
    if (!removed && !error.empty()) {
        Log::Line(error);
    }
    return removed;
}

bool Storage::DeleteFile(const std::string& path, std::string& error) {
    if (Refused()) {
        error.clear();
        return false;
    }
    if (::unlink(path.c_str()) != 0) {
        // A missing file gives false and leaves `error` as it was, so callers pass an empty one:
        // SaveWriter takes false with an empty error as nothing to remove.
        if (errno != ENOENT) {
            error = "cannot remove " + path + ": " + Errno(errno);
        }
        return false;
    }
    // Without this a power cut can bring the removed file back.
    const bool synced = SyncFolder(fs::path(path).parent_path(), error);
    Changed();
    return synced;
}

// Gives the new name, or nothing when the file stayed where it was. The older copies are pruned
// only after the move has worked.
std::optional<std::string> Storage::MoveAside(const std::string& path, const std::string& suffix) {
    if (Refused()) {
        return std::nullopt;
    }
    const fs::path base(path + suffix);
    const fs::path folder = base.parent_path().empty() ? fs::path(".") : base.parent_path();
    const std::string baseName = base.filename().string();
    std::vector<int64_t> taken;
    std::error_code ec;
    // If the folder cannot be listed, `ec` takes the error and no numbers are found. Counting then
    // starts at the bare name, and the loop below steps past the taken ones.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (const auto number = AsideNumber(entry.path().filename().string(), baseName)) {
            taken.push_back(*number);
        }
    }
    std::sort(taken.begin(), taken.end());
    const auto nameOf = [&](int64_t number) {
        return number == 0 ? base.string() : base.string() + "." + std::to_string(number);
    };
    // Numbered after the newest so far: copies already set aside are never replaced.
    int64_t next = taken.empty() ? 0 : taken.back() + 1;
    std::string aside;
    for (int attempt = 0;; ++attempt, ++next) {
        aside = nameOf(next);
        if (RenameNoReplace(path, aside)) {
            break;
        }
        // Only a name taken since the listing is worth another number, and the tries are bounded.
        // The last test keeps the count from running past what AsideNumber accepts.
        if (errno != EEXIST || attempt >= 64 || next >= MAX_ASIDE_NUMBER) {
            Log::Line("cannot move " + path + " aside: " + Errno(errno));
            return std::nullopt;
        }
    }
    // The file has already moved, so a failed sync is only logged and the new name still returned.
    if (std::string error; !SyncFolder(folder, error)) {
        Log::Line(error);
    }
    Changed();
    taken.push_back(next);
    std::sort(taken.begin(), taken.end());
    // Removes the lowest numbers until KEPT_ASIDE copies remain; were it 3, five copies would lose
    // their first two. The sum on the left avoids an unsigned subtraction that would wrap when
    // there are fewer copies than that.
    for (size_t i = 0; i + KEPT_ASIDE < taken.size(); ++i) {
        DeleteFile(nameOf(taken[i]));
    }
    return aside;
}

bool Storage::EnsureFolder(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories also returns false when the folder already exists, so the answer comes
    // from looking at what is there now. A file in its place gives false.
    return fs::is_directory(folder, ec);
}

// For "save.dat" this accepts "save.dat.tmp", "save.dat.tmp-aB3x9Z" and "save.dat.tmp-12-3", but
// not "save.dat.tmp2" or "save.dat.tmp-12-". It must stay strict, as RemoveStaleTemporaries
// deletes what matches.
bool Storage::IsTemporaryOf(std::string_view file, std::string_view name) {
    if (!file.starts_with(name) || !file.substr(name.size()).starts_with(".tmp")) {
        return false;
    }
    const std::string_view tail = file.substr(name.size() + 4);
    if (tail.empty()) {
        return true;  // NAME.tmp, from the oldest builds
    }
    if (!tail.starts_with('-')) {
        return false;
    }
    const std::string_view rest = tail.substr(1);
    const auto isAlnum = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (rest.size() == TEMP_PATTERN.size() && std::all_of(rest.begin(), rest.end(), isAlnum)) {
        return true;
    }
    // NAME.tmp-PID-N, from older builds.
    const size_t dash = rest.find('-');
    // Two runs of digits with a single dash between them: the dash may be neither first nor last,
    // and there may be no second one.
    return dash != std::string_view::npos && dash > 0 && dash + 1 < rest.size() &&
           rest.find_first_not_of("0123456789-") == std::string_view::npos &&
           rest.find('-', dash + 1) == std::string_view::npos;
}

// A write in progress has a temporary that matches too, so this must run while nothing is being
// written to the folder.
void Storage::RemoveStaleTemporaries(const std::string& folder,
                                     std::span<const std::string_view> names) {
    std::error_code ec;
    // Gathered first and removed afterwards, since deleting entries during the walk can affect
    // what the iterator still sees.
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code kind;
        const std::string file = entry.path().filename().string();
        // A link is removed itself, whatever it points at.
        if (!fs::is_directory(entry.symlink_status(kind)) &&
            std::any_of(names.begin(), names.end(),
                        [&](std::string_view name) { return IsTemporaryOf(file, name); })) {
            stale.push_back(entry.path());
        }
    }
    for (const fs::path& path : stale) {
        if (DeleteFile(path.string())) {
            Log::Line("removed " + path.filename().string() + ", left by an unfinished write");
        }
    }
}

std::optional<std::string> Storage::DefaultDataFolder(const char* xdgDataHome, const char* home) {
    // A relative, empty or unset value is passed over, so the folder does not depend on where the
    // game was started.
    const auto usable = [](const char* value) { return value != nullptr && value[0] == '/'; };
    const auto trimmed = [](std::string folder) {
        while (!folder.empty() && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    };
    // Trimming avoids a doubled slash: "/data//" gives "/data/ozrith/Ozrith", and "/" alone gives
    // "/ozrith/Ozrith".
    if (usable(xdgDataHome)) {
        return trimmed(xdgDataHome) + "/ozrith/Ozrith";
    }
    if (usable(home)) {
        return trimmed(home) + "/.local/share/ozrith/Ozrith";
    }
    return std::nullopt;
}

void Storage::SetAccess(Access access) {
    g_access = access;
}

Storage::Access Storage::CurrentAccess() {
    return g_access;
}

Storage::LockResult Storage::LockFolder(const std::string& folder, std::string& error) {
    // A flock belongs to the opened file, not to the process: without letting go first, a second
    // call for the same folder would meet its own lock and answer BUSY.
    UnlockFolder();
    const std::string path = folder + "/" + LOCK_FILE;
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot lock " + path + ": " +
                (errno == ELOOP ? std::string("it is a link") : Errno(errno));
        return LockResult::FAILED;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot lock " + path + ": it is " + KindOf(st.st_mode);
        ::close(fd);
        return LockResult::FAILED;
    }
    // LOCK_NB makes a held lock answer at once instead of waiting for the other copy to quit.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        const int lockErrno = errno;
        ::close(fd);
        if (lockErrno == EWOULDBLOCK) {
            error = "another copy of the game is using " + folder;
            return LockResult::BUSY;
        }
        error = "cannot lock " + path + ": " + Errno(lockErrno);
        return LockResult::FAILED;
    }
    // Kept open on purpose, since closing it lets the lock go. The system also closes it when the
    // process dies, so a crash leaves no lock behind, only the file, whose presence alone means
    // nothing.
    g_lockFd = fd;
    return LockResult::LOCKED;
}

void Storage::UnlockFolder() {
    if (g_lockFd >= 0) {
        ::close(g_lockFd);
        // Reset so that a second call does not close a descriptor number that has since been given
        // to another file.
        g_lockFd = -1;
    }
}

bool Storage::CanWrite(const std::string& folder, const std::string& longestName,
                       std::string& error) {
    std::string temp;
    // Tries the same kind of name ReplaceFile will need. The temporary suffix adds 11 characters,
    // so under a limit of 255 bytes a name may have 244 at most. Nothing is written into the file,
    // so success says nothing about free space.
    const int fd = MakeTemporary(folder + "/" + longestName, temp);
    if (fd < 0) {
        error = "cannot write in " + folder + ": " + Errno(errno);
        return false;
    }
    ::close(fd);
    ::unlink(temp.c_str());
    return true;
}

// The pointer is read without a lock, so set it before other threads start to write. Null turns
// the calls off.
void Storage::SetOnChange(void (*listener)()) {
    g_onChange = listener;
}

void Storage::testing::FailNextWriteAfter(size_t bytes) {
    const std::lock_guard lock(g_failMutex);
    // Strikes the next WriteAll, whether of a replace or an append; 0 fails it before any byte is
    // written.
    g_failAfter = bytes;
}

void Storage::testing::FailNextRead(int error) {
    const std::lock_guard lock(g_failMutex);
    g_failRead = error;
}

void Storage::testing::SetDiskFull(bool full) {
    g_diskFull = full;
}

void Storage::testing::FailNextFolderSync(int error) {
    const std::lock_guard lock(g_failMutex);
    // The rename or removal before the sync still stands, so this tests a change that is in place
    // but not known to be kept.
    g_failFolderSync = error;
}

uint64_t Storage::testing::FolderSyncs() {
    return g_folderSyncs;
}

}  // namespace platform
