// Reads an MS-NRBF (binary object stream) stream into a bounded object graph. Untrusted bytes:
// every length, count and id is checked before use, and anything the game's files never hold is
// refused with a reason instead of being guessed at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/nrbf/NrbfGraph.h"

namespace platform::nrbf {

// Far above anything the game writes (about 60 objects, 30 array slots, names of 122 bytes,
// records nested two deep), far below what could hurt a phone. Decoding allocates a small
// multiple of the input's size, and these bound it whatever the input repeats: a few MiB at most.
inline constexpr std::size_t MAX_STRING_BYTES = 4096;
inline constexpr int32_t MAX_MEMBERS = 64;
inline constexpr int32_t MAX_ARRAY_LENGTH = 1 << 16;
inline constexpr std::size_t MAX_OBJECTS = 1 << 12;
inline constexpr std::size_t MAX_LIBRARIES = 64;
// Member values and array slots of all objects together: a run of nulls costs five bytes of
// file for any number of slots, so the file size alone does not bound them.
inline constexpr std::size_t MAX_VALUES = 1 << 16;
inline constexpr int MAX_NESTING = 8;

struct ReadResult {
    Graph Content;
    // Why the bytes were refused, with the offset where it was noticed; empty on success.
    std::string Error;
    // Bytes up to and including the end record; whatever follows it is not looked at, because
    // a file rewritten in place may keep the tail of a longer older stream.
    std::size_t Length = 0;

    bool Ok() const { return Error.empty(); }
};

// Takes references in either direction, shared strings and items, negative ids, layouts that
// arrive nested inside other records, libraries of any name, and runs of nulls. Refuses unknown
// record kinds, member types other than Boolean, Int32, string and class, dangling or duplicate
// ids, cycles, objects the root cannot reach, and a stream that ends before its end record.
ReadResult ReadStream(std::span<const uint8_t> bytes);

}  // namespace platform::nrbf
