// The object graph of one MS-NRBF (binary object stream) stream, as the reader hands it out and
// the writer takes it in: class layouts, objects, and member values that point at objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::nrbf {

// How a member or an array item is declared. Only the kinds that the game's records use are
// read; the rest are refused by the reader.
enum class BinaryType : uint8_t {
    PRIMITIVE = 0,
    STRING = 1,
    SYSTEM_CLASS = 3,
    CLASS = 4,
};

enum class PrimitiveType : uint8_t {
    BOOLEAN = 1,
    INT32 = 8,
};

// A library is named once in the stream and referred to by every class of it: the graph keeps
// its name once too (Graph::Libraries), and classes and members hold its index.
inline constexpr int32_t NO_LIBRARY = -1;

struct TypeInfo {
    BinaryType Type = BinaryType::PRIMITIVE;
    PrimitiveType Primitive = PrimitiveType::INT32;  // PRIMITIVE only
    std::string ClassName;                           // SYSTEM_CLASS and CLASS
    int32_t Library = NO_LIBRARY;                    // CLASS only
};

struct Member {
    std::string Name;
    TypeInfo Type;
};

struct ClassLayout {
    std::string Name;
    // NO_LIBRARY for a class of the core library, which the stream names by no library record.
    int32_t Library = NO_LIBRARY;
    std::vector<Member> Members;
};

class Value {
public:
    enum class Kind : uint8_t { NULL_VALUE, BOOLEAN, INT32, OBJECT };

    static Value Null() { return Value(Kind::NULL_VALUE, 0); }
    static Value Boolean(bool flag) { return Value(Kind::BOOLEAN, flag ? 1 : 0); }
    static Value Int32(int32_t number) { return Value(Kind::INT32, number); }
    // An index into Graph::Objects.
    static Value Object(uint32_t index) { return Value(Kind::OBJECT, static_cast<int32_t>(index)); }

    Kind GetKind() const { return _kind; }
    bool IsNull() const { return _kind == Kind::NULL_VALUE; }
    bool AsBoolean() const { return _number != 0; }
    int32_t AsInt32() const { return _number; }
    uint32_t AsObject() const { return static_cast<uint32_t>(_number); }

    bool operator==(const Value&) const = default;

private:
    Value(Kind kind, int32_t number) : _kind(kind), _number(number) {}

    Kind _kind;
    int32_t _number;
};

struct Object {
    enum class Kind : uint8_t { CLASS, STRING, ARRAY };

    Kind ObjectKind = Kind::CLASS;
    // The id the stream gave it (reader only; the writer hands out its own).
    int32_t Id = 0;
    // A boxed value such as an enum: written inline wherever it occurs, under a fresh negative id,
    // never referenced.
    bool IsValueType = false;
    uint32_t Layout = 0;        // CLASS: index into Graph::Layouts
    TypeInfo ItemType;          // ARRAY
    std::string Text;           // STRING
    std::vector<Value> Values;  // CLASS: one per layout member, in order; ARRAY: the elements
};

struct Graph {
    std::vector<std::string> Libraries;
    std::vector<ClassLayout> Layouts;
    std::vector<Object> Objects;
    uint32_t Root = 0;

    const Object& RootObject() const { return Objects[Root]; }
    const ClassLayout& LayoutOf(const Object& object) const { return Layouts[object.Layout]; }
    // The library's name; empty for NO_LIBRARY.
    const std::string& LibraryName(int32_t library) const;
    // The value of a class object's member of this name, or null when it has none. Names are
    // matched exactly, as the runtime's formatter matches them.
    const Value* FindMember(const Object& object, std::string_view name) const;
    const Member* FindMemberInfo(const Object& object, std::string_view name) const;
};

}  // namespace platform::nrbf
