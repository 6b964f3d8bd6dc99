// What storing the running game costs: encoding and decoding a full session, the store's whole
// WriteSession with its atomic replace, and beside them just writing and renaming the same bytes,
// so the codec's share shows.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "persistence/SaveCodec.h"
#include "persistence/SessionManager.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Storage.h"

namespace {

// Sixteen board records, every space holding a die, and a full deck of six.
SessionData FullSession() {
    SessionData s;
    s.Score = 187;
    s.Rerolls = 2;
    for (int x = 1; x <= 4; ++x) {
        for (int y = 1; y <= 4; ++y) {
            s.State.push_back({std::to_string(x) + "-" + std::to_string(y), true,
                               static_cast<Enums::DiceColor>(1 + (x + y) % 6), (x * y) % 9 + 1});
        }
    }
    for (int i = 0; i < 6; ++i) {
        s.Unplaced.push_back({i, static_cast<Enums::DiceColor>(1 + i), i + 1});
    }
    return s;
}

std::string Folder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "ozrith-save-bench";
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

void Encode(benchmark::State& state) {
    const SessionData session = FullSession();
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeSessionData(session));
    }
}

void Decode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = EncodeSessionData(FullSession());
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeSessionData(bytes));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void WriteSession(benchmark::State& state) {
    platform::Log::SetQuiet(true);
    platform::Storage::SetDataPath(Folder());
    platform::GameObject* o = platform::Scene::CreateGameObject("SessionManager");
    auto* store = o->AddComponent<SessionManager>();
    const SessionData session = FullSession();
    for (auto _ : state) {
        store->WriteSession(session.Score, session.Rerolls, session.State, session.Unplaced);
    }
    platform::Scene::Clear();
}

// The same bytes through a plain write, sync and rename: the floor the store cannot beat.
void WriteAndRenameOnly(benchmark::State& state) {
    const std::vector<uint8_t> bytes = EncodeSessionData(FullSession());
    const std::string path = Folder() + "/plain.dat", temp = path + ".tmp";
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
        std::rename(temp.c_str(), path.c_str());
    }
}

}  // namespace

BENCHMARK(Encode);
BENCHMARK(Decode);
BENCHMARK(WriteSession)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteAndRenameOnly)->Unit(benchmark::kMicrosecond);
