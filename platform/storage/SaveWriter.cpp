// The writer thread and its queue, in the order of the latest changes, with removals as barriers.
#include "platform/storage/SaveWriter.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define OZRITH_SAVE_THREAD 1
#include <thread>
#endif
#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace platform {
namespace {

// A replacement's bytes, or nothing for a removal.
using Change = std::optional<std::vector<uint8_t>>;

struct Entry {
    std::string path;
    Change change;
    // A change made at its turn (SaveWriter::ReplaceWith): `change` is what it made.
    std::function<SaveWriter::Made()> make;
};

bool IsRemoval(const Entry& e) {
    return !e.change && !e.make;
}

class Writer final {
public:
    ~Writer() { Stop(); }

    void SetMode(SaveWriter::Mode mode, void (*schedule)() = nullptr) {
        Flush();
#ifndef OZRITH_SAVE_THREAD
        if (mode == SaveWriter::Mode::BACKGROUND) {
            mode = SaveWriter::Mode::INLINE;
        }
#endif
        if (mode == SaveWriter::Mode::DEFERRED && schedule == nullptr) {
            mode = SaveWriter::Mode::INLINE;  // nothing would ever run the queue
        }
        const std::lock_guard lock(_mutex);
        _mode = mode;
        _schedule = schedule;
        _runAsked = false;
        _landNext = false;
    }

    SaveWriter::Mode Mode() {
        const std::lock_guard lock(_mutex);
        return _mode;
    }

    void Queue(const std::string& path, Change change) {
        Queue(Entry{path, std::move(change), {}});
    }

    void Queue(Entry entry) {
        Deliver();
        if (Storage::CurrentAccess() != Storage::Access::READ_WRITE) {
            return;  // this launch does not save, and said so at start-up
        }
        if (Mode() == SaveWriter::Mode::INLINE) {
            {
                std::unique_lock lock(_mutex);
                ApplyLocked(std::move(entry), lock);
            }
            Deliver();
            return;
        }
        if (Mode() == SaveWriter::Mode::DEFERRED) {
            void (*schedule)() = nullptr;
            {
                const std::lock_guard lock(_mutex);
                QueueLocked(std::move(entry));
                if (!_runAsked) {
                    _runAsked = true;
                    schedule = _schedule;
                }
            }
            if (schedule != nullptr) {
                schedule();
            }
            return;
        }
        {
            const std::lock_guard lock(_mutex);
            QueueLocked(std::move(entry));
            StartLocked();
        }
        _wake.notify_one();
    }

    void Start() {
        if (Storage::CurrentAccess() != Storage::Access::READ_WRITE) {
            return;
        }
        const std::lock_guard lock(_mutex);
        if (_mode == SaveWriter::Mode::BACKGROUND) {
            StartLocked();
        }
    }

    void WhenWriting(std::function<void()> work) {
        if (Mode() != SaveWriter::Mode::DEFERRED) {
            work();
            return;
        }
        void (*schedule)() = nullptr;
        {
            const std::lock_guard lock(_mutex);
            _work.push_back(std::move(work));
            if (!_runAsked) {
                _runAsked = true;
                schedule = _schedule;
            }
        }
        if (schedule != nullptr) {
            schedule();
        }
    }

    // The deferred mode's work, on the main thread, a piece a run so that no one task of the page
    // does it all: one piece of queued work, or every queued change. A run that did work asks for
    // the next while anything is left, and a change left behind lands in that next run, before
    // any further work. `all` (a flush) does everything now (unless held).
    void RunDeferred(bool all) {
        std::vector<std::function<void()>> work;
        bool land = true;
        {
            const std::lock_guard lock(_mutex);
            if (!_held && all) {
                work.swap(_work);
            } else if (!_held && !_landNext && !_work.empty()) {
                work.push_back(std::move(_work.front()));
                _work.erase(_work.begin());
                land = false;
            }
            _landNext = false;
        }
        for (const auto& write : work) {
            write();
        }
        void (*schedule)() = nullptr;
        {
            std::unique_lock lock(_mutex);
            _runAsked = false;
            if (land) {
                // A change made at its turn (a kept game, replayed) is a piece of work too: it
                // takes a run of its own, apart from the plain changes before and after it.
                bool first = true;
                while (_mode == SaveWriter::Mode::DEFERRED && !_held && !_queue.empty()) {
                    const bool made = static_cast<bool>(_queue.front().make);
                    if (!all && made && !first) {
                        break;
                    }
                    Entry entry = std::move(_queue.front());
                    _queue.pop_front();
                    ApplyLocked(std::move(entry), lock);
                    first = false;
                    if (!all && made) {
                        break;
                    }
                }
            } else {
                _landNext = !_queue.empty();
            }
            if (_mode == SaveWriter::Mode::DEFERRED && !_held &&
                (!_queue.empty() || !_work.empty())) {
                _runAsked = true;
                schedule = _schedule;
            }
        }
        if (schedule != nullptr) {
            schedule();
        }
        Deliver();
    }

    void Flush() {
        if (Mode() == SaveWriter::Mode::DEFERRED) {
            RunDeferred(true);
        }
        {
            std::unique_lock lock(_mutex);
            _idle.wait(lock, [this] { return (_queue.empty() || _held) && !_busy; });
        }
        Deliver();
    }

    void Hold(bool held) {
        void (*schedule)() = nullptr;
        {
            const std::lock_guard lock(_mutex);
            _held = held;
            if (!held && _mode == SaveWriter::Mode::DEFERRED &&
                (!_queue.empty() || !_work.empty()) && !_runAsked) {
                _runAsked = true;
                schedule = _schedule;
            }
        }
        if (schedule != nullptr) {
            schedule();
        }
        _wake.notify_one();
        _idle.notify_all();
    }

    void Kill() {
        std::unique_lock lock(_mutex);
        _idle.wait(lock, [this] { return !_busy; });
        _queue.clear();
        _work.clear();
        _landNext = false;
    }

    uint64_t Completed() {
        const std::lock_guard lock(_mutex);
        return _completed;
    }

private:
    // The file's waiting change gives way to the new one, which goes to the back; but a change
    // with another file's removal behind it stays where it is, and the new one queues as well. A
    // change made at its turn starts from what is before it, so neither it nor what is before it
    // gives way.
    void QueueLocked(Entry entry) {
        auto older = std::find_if(_queue.rbegin(), _queue.rend(),
                                  [&](const Entry& e) { return e.path == entry.path; });
        if (older != _queue.rend() && !older->make && !entry.make) {
            const bool removalBehind = std::any_of(_queue.rbegin(), older, IsRemoval);
            if (!removalBehind) {
                _queue.erase(std::next(older).base());
            }
        }
        _queue.push_back(std::move(entry));
    }

    // Makes one change (the lock is let go while it is made and the disk works) and records how
    // it went.
    void ApplyLocked(Entry entry, std::unique_lock<std::mutex>& lock) {
        std::string error;
        bool ok = true;
        const auto unlanded = IsRemoval(entry) ? FailedBeside(entry.path) : _failed.end();
        if (unlanded != _failed.end()) {
            ok = false;
            error = "kept " + entry.path + " until " + NameOf(*unlanded) + " can be written";
        } else {
            _busy = true;
            lock.unlock();
            std::vector<std::string> lines;
            bool changes = true;
            if (entry.make) {
                SaveWriter::Made made = entry.make();
                lines = std::move(made.lines);
                changes = made.bytes.has_value();
                if (changes) {
                    ok = Storage::ReplaceFile(entry.path, *made.bytes, error);
                }
            } else if (entry.change) {
                ok = Storage::ReplaceFile(entry.path, *entry.change, error);
            } else {
                // Nothing to remove is no failure: the file may never have been written.
                ok = Storage::DeleteFile(entry.path, error) || error.empty();
            }
            lock.lock();
            _busy = false;
            _lines.insert(_lines.end(), lines.begin(), lines.end());
            if (!changes) {
                return;  // it made nothing to write: the file stays as it is
            }
        }
        ++_completed;
        Record(entry.path, ok, error);
    }

    // Another file of the same folder whose latest change did not land.
    std::set<std::string>::iterator FailedBeside(const std::string& path) {
        const auto folder = std::filesystem::path(path).parent_path();
        return std::find_if(_failed.begin(), _failed.end(), [&](const std::string& p) {
            return p != path && std::filesystem::path(p).parent_path() == folder;
        });
    }

    static std::string NameOf(const std::string& path) {
        return std::filesystem::path(path).filename().string();
    }

    // One line for each file and cause, and one when the file is written again.
    void Record(const std::string& path, bool ok, const std::string& error) {
        const auto reported = _reported.find(path);
        if (ok) {
            _failed.erase(path);
            if (reported != _reported.end()) {
                _lines.push_back(NameOf(path) + " is saved again");
                _reported.erase(reported);
            }
            return;
        }
        _failed.insert(path);
        if (reported == _reported.end() || reported->second != error) {
            _lines.push_back(error);
            _reported[path] = error;
        }
    }

    // Logs the lines the thread collected, on the calling (main) thread.
    void Deliver() {
        std::vector<std::string> lines;
        {
            const std::lock_guard lock(_mutex);
            lines.swap(_lines);
        }
        for (const std::string& line : lines) {
            Log::Line(line);
        }
    }

    void StartLocked() {
#ifdef OZRITH_SAVE_THREAD
        if (!_thread.joinable()) {
            _thread = std::thread([this] { Run(); });
        }
#endif
    }

    void Stop() {
#ifdef OZRITH_SAVE_THREAD
        {
            const std::lock_guard lock(_mutex);
            _stopping = true;
            _held = false;
        }
        _wake.notify_one();
        if (_thread.joinable()) {
            _thread.join();
        }
#endif
    }

    // Woken by the main thread with a change to write, the writer must not take the core from it
    // there and then: as a batch thread it waits for its turn instead of preempting the frame.
    static void StayOffTheFrame() {
#ifdef __linux__
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
#endif
    }

    // The thread's first allocation gives it a heap of its own, mapped and trimmed to its
    // alignment: unmapping interrupts every core the game's threads run on, so it is done at the
    // thread's start (a scene's load), not with the first change written in play.
    static void MakeHeap() {
        void* volatile first = std::malloc(1);
        std::free(first);
    }

    void Run() {
        StayOffTheFrame();
        MakeHeap();
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return (!_queue.empty() && !_held) || _stopping; });
            if (_queue.empty()) {
                return;  // stopping with nothing left: everything queued has landed
            }
            Entry entry = std::move(_queue.front());
            _queue.pop_front();
            ApplyLocked(std::move(entry), lock);
            _idle.notify_all();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<Entry> _queue;
    // Files whose latest change did not land, and the failure last told for each.
    std::set<std::string> _failed;
    std::map<std::string, std::string> _reported;
    std::vector<std::string> _lines;
    bool _busy = false;
    bool _held = false;
    bool _stopping = false;
    uint64_t _completed = 0;
    // The deferred mode: what asks for a run, and whether one was asked for and has not come.
    void (*_schedule)() = nullptr;
    bool _runAsked = false;
    std::vector<std::function<void()>> _work;
    bool _landNext = false;  // the changes land in the next run, before more work
#ifdef OZRITH_SAVE_THREAD
    SaveWriter::Mode _mode = SaveWriter::Mode::BACKGROUND;
    std::thread _thread;
#else
    SaveWriter::Mode _mode = SaveWriter::Mode::INLINE;
#endif
};

Writer& TheWriter() {
    static Writer writer;
    return writer;
}

}  // namespace

void SaveWriter::SetMode(Mode mode) {
    TheWriter().SetMode(mode);
}
void SaveWriter::SetDeferred(void (*schedule)()) {
    TheWriter().SetMode(Mode::DEFERRED, schedule);
}
void SaveWriter::Start() {
    TheWriter().Start();
}
void SaveWriter::RunDeferred() {
    TheWriter().RunDeferred(false);
}
void SaveWriter::WhenWriting(std::function<void()> work) {
    TheWriter().WhenWriting(std::move(work));
}
SaveWriter::Mode SaveWriter::CurrentMode() {
    return TheWriter().Mode();
}
void SaveWriter::Replace(const std::string& path, std::vector<uint8_t> bytes) {
    TheWriter().Queue(path, std::move(bytes));
}
void SaveWriter::ReplaceWith(const std::string& path, std::function<Made()> make) {
    TheWriter().Queue(Entry{path, std::nullopt, std::move(make)});
}
void SaveWriter::Delete(const std::string& path) {
    TheWriter().Queue(path, std::nullopt);
}
void SaveWriter::Flush() {
    TheWriter().Flush();
}
void SaveWriter::testing::Hold(bool held) {
    TheWriter().Hold(held);
}
void SaveWriter::testing::Kill() {
    TheWriter().Kill();
}
uint64_t SaveWriter::testing::Completed() {
    return TheWriter().Completed();
}

}  // namespace platform
