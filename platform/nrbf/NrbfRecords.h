// The record kinds of an MS-NRBF stream that the game's files use, shared by reader and writer.
#pragma once

#include <cstdint>

namespace platform::nrbf {

enum class RecordType : uint8_t {
    SERIALIZED_STREAM_HEADER = 0x00,
    CLASS_WITH_ID = 0x01,
    SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES = 0x04,
    CLASS_WITH_MEMBERS_AND_TYPES = 0x05,
    BINARY_OBJECT_STRING = 0x06,
    BINARY_ARRAY = 0x07,
    MEMBER_REFERENCE = 0x09,
    OBJECT_NULL = 0x0a,
    MESSAGE_END = 0x0b,
    BINARY_LIBRARY = 0x0c,
    OBJECT_NULL_MULTIPLE_256 = 0x0d,
    OBJECT_NULL_MULTIPLE = 0x0e,
};

inline constexpr uint8_t BINARY_ARRAY_SINGLE = 0;

// The stream header the formatter writes: root id, then these.
inline constexpr int32_t HEADER_ID = -1;
inline constexpr int32_t MAJOR_VERSION = 1;
inline constexpr int32_t MINOR_VERSION = 0;

}  // namespace platform::nrbf
