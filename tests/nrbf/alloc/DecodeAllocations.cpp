// What decoding costs in memory, counted byte by byte: a binary of its own replaces the global
// operator new so every allocation of the reader and the codec is seen. Whatever the input, the
// bytes allocated while decoding it stay within a small multiple of its size plus a constant;
// repetition in a stream must never multiply into memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "persistence/SaveCodec.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_bytes{0};

void* Allocate(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_bytes.fetch_add(size, std::memory_order_relaxed);
    }
    // malloc, so the address sanitizer still sees every block.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using Bytes = std::vector<uint8_t>;

// The bound every input is held to.
constexpr uint64_t PER_INPUT_BYTE = 32;
constexpr uint64_t CONSTANT = 4u * 1024u * 1024u;

// Bytes allocated while both decoders read the input (the game never knows which file it has
// until it reads it).
uint64_t AllocatedDecoding(const Bytes& input) {
    g_bytes = 0;
    g_counting = true;
    {
        const DecodeResult<SaveData> save = DecodeSaveData(input);
        const DecodeResult<SessionData> session = DecodeSessionData(input);
        if (session.Ok()) {
            (void)ValidateSessionData(*session.Value);
        }
    }
    g_counting = false;
    return g_bytes;
}

Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A stream builder for shapes a hostile file might repeat.
struct Stream {
    Bytes out;
    Stream& Byte(uint8_t b) {
        out.push_back(b);
        return *this;
    }
    Stream& Int32(int32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        }
        return *this;
    }
    Stream& String(const std::string& text) {
        auto n = static_cast<uint32_t>(text.size());
        while (n >= 0x80) {
            out.push_back(static_cast<uint8_t>(n | 0x80));
            n >>= 7;
        }
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), text.begin(), text.end());
        return *this;
    }
    Stream& Header() { return Byte(0x00).Int32(1).Int32(-1).Int32(1).Int32(0); }
};

constexpr std::size_t HOSTILE_SIZE = 256 * 1024;

// One class layout with members, then ClassWithId records reusing it until the size is reached.
Bytes RepeatedRecords() {
    Stream s;
    s.Header().Byte(0x0c).Int32(2).String(std::string(4000, 'L'));
    s.Byte(0x05).Int32(1).String("C").Int32(2).String("a").String("b").Byte(0x01).Byte(0x04);
    s.String(std::string(4000, 'K')).Int32(2).Int32(2);
    s.Byte(0x0a).Byte(0x0a);
    for (int32_t id = 2; s.out.size() + 12 < HOSTILE_SIZE; ++id) {
        s.Byte(0x01).Int32(id).Int32(1).Byte(0x0a).Byte(0x0a);
    }
    s.Byte(0x0b);
    return s.out;
}

// Short strings, each an object of its own.
Bytes RepeatedStrings() {
    Stream s;
    s.Header();
    for (int32_t id = 1; s.out.size() + 8 < HOSTILE_SIZE; ++id) {
        s.Byte(0x06).Int32(id).String("");
    }
    s.Byte(0x0b);
    return s.out;
}

// An array whose slots are runs of nulls: five bytes of file for any number of slots.
Bytes NullRuns() {
    Stream s;
    s.Header().Byte(0x0c).Int32(2).String("Lib");
    for (int32_t id = 1; s.out.size() + 40 < HOSTILE_SIZE; ++id) {
        s.Byte(0x07).Int32(id).Byte(0).Int32(1).Int32(1 << 16).Byte(0x04).String("T").Int32(2);
        s.Byte(0x0e).Int32(1 << 16);
    }
    s.Byte(0x0b);
    return s.out;
}

TEST(DecodeAllocationsTest, MemoryFollowsTheFileNotTheRepetitionInIt) {
    struct Case {
        std::string what;
        Bytes input;
    };
    std::vector<Case> cases = {
        {"one library named by every member of 393 classes (fuzz corpus)",
         ReadBytes(std::filesystem::path(OZRITH_SOURCE_DIR) /
                   "fuzz/corpus/library_named_by_every_member.dat")},
        {"one layout reused by thousands of records", RepeatedRecords()},
        {"thousands of empty strings", RepeatedStrings()},
        {"arrays made of runs of nulls", NullRuns()},
    };
    ASSERT_GT(cases[0].input.size(), 200u * 1024u) << "the corpus file is missing";
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(OZRITH_SOURCE_DIR) / "tests/nrbf/fixtures")) {
        if (entry.path().extension() == ".dat") {
            cases.push_back({entry.path().filename().string(), ReadBytes(entry.path())});
        }
    }
    for (const Case& c : cases) {
        const uint64_t allocated = AllocatedDecoding(c.input);
        const uint64_t bound = PER_INPUT_BYTE * c.input.size() + CONSTANT;
        EXPECT_LE(allocated, bound) << c.what << ": " << c.input.size() << " bytes of input";
        std::printf("%-66s %7zu bytes in, %9llu allocated (%.1f per byte)\n", c.what.c_str(),
                    c.input.size(), static_cast<unsigned long long>(allocated),
                    static_cast<double>(allocated) / static_cast<double>(c.input.size()));
    }
}

}  // namespace
