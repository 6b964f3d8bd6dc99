// The writer thread and its queue: one pending change per file, first queued first written.
#include "platform/storage/SaveWriter.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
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

bool Apply(const std::string& path, const Change& change, std::string& error) {
    if (change) {
        return Storage::ReplaceFile(path, *change, error);
    }
    // Nothing to remove is no failure: the file may never have been written.
    return Storage::DeleteFile(path, error) || error.empty();
}

class Writer final {
public:
    ~Writer() { Stop(); }

    void SetMode(SaveWriter::Mode mode) {
        Flush();
#ifndef OZRITH_SAVE_THREAD
        mode = SaveWriter::Mode::INLINE;
#endif
        const std::lock_guard lock(_mutex);
        _mode = mode;
    }

    SaveWriter::Mode Mode() {
        const std::lock_guard lock(_mutex);
        return _mode;
    }

    void Queue(const std::string& path, Change change) {
        Deliver();
        if (Mode() == SaveWriter::Mode::INLINE) {
            std::string error;
            if (!Apply(path, change, error)) {
                Log::Line(error);
            }
            const std::lock_guard lock(_mutex);
            ++_completed;
            return;
        }
        {
            const std::lock_guard lock(_mutex);
            const auto [slot, added] = _pending.insert_or_assign(path, std::move(change));
            if (added) {
                _order.push_back(path);
            }
            StartLocked();
        }
        _wake.notify_one();
    }

    void Flush() {
        {
            std::unique_lock lock(_mutex);
            _idle.wait(lock, [this] { return (_pending.empty() || _held) && !_busy; });
        }
        Deliver();
    }

    void Hold(bool held) {
        {
            const std::lock_guard lock(_mutex);
            _held = held;
        }
        _wake.notify_one();
        _idle.notify_all();
    }

    void Kill() {
        std::unique_lock lock(_mutex);
        _idle.wait(lock, [this] { return !_busy; });
        _pending.clear();
        _order.clear();
    }

    uint64_t Completed() {
        const std::lock_guard lock(_mutex);
        return _completed;
    }

private:
    // Logs the failures the thread collected, on the calling (main) thread.
    void Deliver() {
        std::vector<std::string> failures;
        {
            const std::lock_guard lock(_mutex);
            failures.swap(_failures);
        }
        for (const std::string& line : failures) {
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

    void Run() {
        StayOffTheFrame();
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return (!_order.empty() && !_held) || _stopping; });
            if (_order.empty()) {
                return;  // stopping with nothing left: everything queued has landed
            }
            const std::string path = std::move(_order.front());
            _order.pop_front();
            auto found = _pending.find(path);
            Change change = std::move(found->second);
            _pending.erase(found);
            _busy = true;
            lock.unlock();
            std::string error;
            const bool ok = Apply(path, change, error);
            lock.lock();
            _busy = false;
            ++_completed;
            if (!ok) {
                _failures.push_back(std::move(error));
            }
            _idle.notify_all();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    // The latest change of each file, and the order in which files were first queued.
    std::map<std::string, Change> _pending;
    std::deque<std::string> _order;
    std::vector<std::string> _failures;
    bool _busy = false;
    bool _held = false;
    bool _stopping = false;
    uint64_t _completed = 0;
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
SaveWriter::Mode SaveWriter::CurrentMode() {
    return TheWriter().Mode();
}
void SaveWriter::Replace(const std::string& path, std::vector<uint8_t> bytes) {
    TheWriter().Queue(path, std::move(bytes));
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
