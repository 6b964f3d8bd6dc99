// The stream reader: records in, a checked object graph out. Each reading step either succeeds
// or leaves one error text; nothing is allocated from a length before it has been checked.
#include "platform/nrbf/NrbfReader.h"

#include <cstdio>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/nrbf/NrbfRecords.h"

namespace platform::nrbf {

namespace {

// Parses a binary object stream in four stages: the header, the records up to the end record, the
// references between objects, and a walk from the root over the finished graph. Parser carries the
// read position, the growing graph, the id tables and the first error, and a false result travels
// straight up to Run. Records may nest, so reading them recurses through ReadObjectRecord and
// ReadReferenceSlot under a depth limit. Objects and layouts are addressed by index throughout,
// because their vectors grow while outer records are still being read.
std::string Hex(uint32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", number);
    return text;
}

// Serves one run only, since Run moves the graph or the error out. It views the caller's bytes
// without copying them, so they must outlive it.
class Parser final {
public:
    explicit Parser(std::span<const uint8_t> bytes) : _bytes(bytes) {}

    ReadResult Run() {
        ReadResult result;
        // The order is fixed: references can be resolved only once every id is known, and the
        // shape check needs them resolved, because an unresolved slot still looks like a null.
        if (ReadHeader() && ReadRecords() && ResolveReferences() && CheckShape()) {
            result.Content = std::move(_graph);
            // The position just past the end record. Bytes after it are not looked at, so a caller
            // can compare this with the input size.
            result.Length = _pos;
        } else {
            result.Error = std::move(_error);
        }
        return result;
    }

private:
    // A member reference waiting for the record it names, which may come later in the stream.
    struct Pending {
        // An index and not a pointer, because the object vector may move as it grows.
        uint32_t Object;
        // The place in the owner's Values that the reference will fill.
        uint32_t Slot;
        int32_t Id;
        // Where the reference record began, so that an error found after reading can still point
        // to it.
        std::size_t Offset;
    };

    bool Fail(const std::string& message) { return FailAt(message, _pos); }

    // Keeps only the first message, which lies closest to the cause, and returns false so that a
    // step can fail and leave in one statement.
    bool FailAt(const std::string& message, std::size_t offset) {
        if (_error.empty()) {
            _error = message + " (at byte " + Hex(static_cast<uint32_t>(offset)) + ")";
        }
        return false;
    }

    // Cannot wrap below zero, because each read checks it before moving _pos.
    std::size_t Left() const { return _bytes.size() - _pos; }

    bool ReadByte(uint8_t& out) {
        if (Left() < 1) {
            return Fail("the stream ends inside a record");
        }
        out = _bytes[_pos++];
        return true;
    }

    bool ReadInt32(int32_t& out) {
        if (Left() < 4) {
            return Fail("the stream ends inside a record");
        }
        // Little-endian, put together byte by byte so that the host's byte order and alignment
        // play no part: 01 02 00 00 gives 513.
        const uint32_t bits = static_cast<uint32_t>(_bytes[_pos]) |
                              static_cast<uint32_t>(_bytes[_pos + 1]) << 8 |
                              static_cast<uint32_t>(_bytes[_pos + 2]) << 16 |
                              static_cast<uint32_t>(_bytes[_pos + 3]) << 24;
        _pos += 4;
        out = static_cast<int32_t>(bits);
        return true;
    }

    // A 7-bit length prefix (at most five bytes, at most 2^31-1), then that many UTF-8 bytes.
    bool ReadString(std::string& out) {
        const std::size_t start = _pos;
        uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            uint8_t byte = 0;
            if (!ReadByte(byte)) {
                return false;
            }
            // The fifth byte lands at bit 28 and may supply only bits 28 to 30. The mask also
            // covers its continuation bit, so a prefix cannot run on to a sixth byte.
            if (shift == 28 && (byte & 0xf8) != 0) {
                return FailAt("a string length prefix above 2^31-1", start);
            }
            // The lowest seven bits come first: AC 02 gives 44 + (2 << 7) = 300.
            length |= static_cast<uint32_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        if (length > MAX_STRING_BYTES) {
            return FailAt("a string of " + std::to_string(length) + " bytes, above the limit of " +
                              std::to_string(MAX_STRING_BYTES),
                          start);
        }
        // Compared with what is left rather than by adding to _pos, and done before the copy, so
        // the text never reaches past the input.
        if (length > Left()) {
            return FailAt("a string of " + std::to_string(length) + " bytes with only " +
                              std::to_string(Left()) + " left",
                          start);
        }
        const auto* text = reinterpret_cast<const char*>(_bytes.data() + _pos);
        out.assign(text, length);
        _pos += length;
        return true;
    }

    // Charges one budget shared by the whole stream. Input size alone does not bound memory, since
    // a five-byte null run can stand for a long stretch of an array. Comparing with the remainder
    // avoids the overflow that adding first could cause, as _values never exceeds MAX_VALUES.
    bool Spend(std::size_t values) {
        if (values > MAX_VALUES - _values) {
            return Fail("more than " + std::to_string(MAX_VALUES) + " values in the stream");
        }
        _values += values;
        return true;
    }

    bool ReadHeader() {
        uint8_t type = 0;
        if (!ReadByte(type)) {
            return false;
        }
        if (type != static_cast<uint8_t>(RecordType::SERIALIZED_STREAM_HEADER)) {
            return FailAt("not a binary object stream: it starts with " + Hex(type), 0);
        }
        int32_t headerId = 0;
        int32_t major = 0;
        int32_t minor = 0;
        // The header id is read only to step over it; nothing later uses it.
        if (!ReadInt32(_rootId) || !ReadInt32(headerId) || !ReadInt32(major) || !ReadInt32(minor)) {
            return false;
        }
        if (major != MAJOR_VERSION || minor != MINOR_VERSION) {
            return Fail("stream version " + std::to_string(major) + "." + std::to_string(minor) +
                        ", expected 1.0");
        }
        // Register refuses id 0, so such a root could never be found at the end.
        if (_rootId == 0) {
            return Fail("the header names no root object");
        }
        return true;
    }

    // Gives the stream's library id an index in Graph::Libraries. Library records may stand
    // between top-level records or directly before a value, so both reading loops call this.
    bool ReadLibrary() {
        int32_t id = 0;
        std::string name;
        if (!ReadInt32(id) || !ReadString(name)) {
            return false;
        }
        if (_libraries.size() >= MAX_LIBRARIES) {
            return Fail("more than " + std::to_string(MAX_LIBRARIES) + " libraries");
        }
        const auto index = static_cast<int32_t>(_graph.Libraries.size());
        // emplace leaves an existing entry untouched and reports it, so the lookup and the
        // insertion are one step.
        if (!_libraries.emplace(id, index).second) {
            return Fail("library id " + std::to_string(id) + " is defined twice");
        }
        _graph.Libraries.push_back(std::move(name));
        return true;
    }

    // Classes refer to their library's one copy of the name: a stream may name one long library
    // from thousands of members, and copying it into each would grow far beyond the file.
    bool LibraryIndex(int32_t id, int32_t& out) {
        // Unlike object references, library ids are not deferred: the library record has to come
        // before the first class that names it.
        const auto found = _libraries.find(id);
        if (found == _libraries.end()) {
            return Fail("library id " + std::to_string(id) + " is used before it is defined");
        }
        out = found->second;
        return true;
    }

    // Handles the top level only, as nested objects are consumed by the record that contains them.
    // The end record is the one successful way out; running out of bytes is an error.
    bool ReadRecords() {
        for (;;) {
            uint8_t type = 0;
            if (Left() == 0) {
                return Fail("the stream ends before its end record");
            }
            const std::size_t start = _pos;
            if (!ReadByte(type)) {
                return false;
            }
            switch (static_cast<RecordType>(type)) {
                case RecordType::MESSAGE_END:
                    return true;
                case RecordType::BINARY_LIBRARY:
                    if (!ReadLibrary()) {
                        return false;
                    }
                    break;
                case RecordType::CLASS_WITH_ID:
                case RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES:
                case RecordType::CLASS_WITH_MEMBERS_AND_TYPES:
                case RecordType::BINARY_OBJECT_STRING:
                case RecordType::BINARY_ARRAY: {
                    // Not used afterwards: a top-level object is found again through its id, by a
                    // reference or as the root.
                    uint32_t index = 0;
                    if (!ReadObjectRecord(type, 0, index)) {
                        return false;
                    }
                    break;
                }
                // Nulls and references end up here too, because at the top level there is no slot
                // for them to fill.
                default:
                    return FailAt("record type " + Hex(type) + " where an object record belongs",
                                  start);
            }
        }
    }

    // Keeps the object under its id; ids must be unique, and 0 is never an object's id.
    bool Register(int32_t id, Object object, uint32_t& index) {
        if (id == 0) {
            return Fail("an object with id 0");
        }
        if (_graph.Objects.size() >= MAX_OBJECTS) {
            return Fail("more than " + std::to_string(MAX_OBJECTS) + " objects");
        }
        // Objects are only ever appended, so this index stays right for the rest of the read.
        index = static_cast<uint32_t>(_graph.Objects.size());
        if (!_indexById.emplace(id, index).second) {
            return Fail("object id " + std::to_string(id) + " is defined twice");
        }
        object.Id = id;
        _graph.Objects.push_back(std::move(object));
        return true;
    }

    // Expects the type byte to have been read already; the chosen reader goes on from the field
    // after it. On success `index` names the new object in Graph::Objects.
    bool ReadObjectRecord(uint8_t type, int depth, uint32_t& index) {
        // Bounds the call stack, since each nested record adds several calls. Top-level records
        // start at 0 and only ReadReferenceSlot adds a level, so a depth of exactly MAX_NESTING is
        // still accepted.
        if (depth > MAX_NESTING) {
            return Fail("records nested more than " + std::to_string(MAX_NESTING) + " deep");
        }
        switch (static_cast<RecordType>(type)) {
            case RecordType::CLASS_WITH_MEMBERS_AND_TYPES:
                return ReadClassWithLayout(false, depth, index);
            case RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES:
                return ReadClassWithLayout(true, depth, index);
            case RecordType::CLASS_WITH_ID:
                return ReadClassWithId(depth, index);
            case RecordType::BINARY_OBJECT_STRING:
                return ReadStringRecord(index);
            case RecordType::BINARY_ARRAY:
                return ReadArray(depth, index);
            default:
                return Fail("record type " + Hex(type) + " is not an object record");
        }
    }

    // Reads the extra data that belongs to one type byte: a primitive code, a class name, a class
    // name with a library id, or nothing for a string. Array items and class members share it.
    bool ReadTypeInfo(uint8_t binaryType, TypeInfo& info) {
        switch (static_cast<BinaryType>(binaryType)) {
            case BinaryType::PRIMITIVE: {
                uint8_t primitive = 0;
                if (!ReadByte(primitive)) {
                    return false;
                }
                if (primitive != static_cast<uint8_t>(PrimitiveType::BOOLEAN) &&
                    primitive != static_cast<uint8_t>(PrimitiveType::INT32)) {
                    return Fail("primitive type " + std::to_string(primitive) +
                                " (only Boolean and Int32 are read)");
                }
                info.Type = BinaryType::PRIMITIVE;
                info.Primitive = static_cast<PrimitiveType>(primitive);
                return true;
            }
            case BinaryType::STRING:
                info.Type = BinaryType::STRING;
                return true;
            case BinaryType::SYSTEM_CLASS:
                info.Type = BinaryType::SYSTEM_CLASS;
                return ReadString(info.ClassName);
            case BinaryType::CLASS: {
                info.Type = BinaryType::CLASS;
                int32_t library = 0;
                return ReadString(info.ClassName) && ReadInt32(library) &&
                       LibraryIndex(library, info.Library);
            }
        }
        // Reached for every byte that matches no case above, as each case returns by itself.
        return Fail("member type " + std::to_string(binaryType) +
                    " (only primitive, string and class members are read)");
    }

    // Reads a class record that brings its own layout. With `system` set, no library id follows
    // the member types and the layout keeps NO_LIBRARY.
    bool ReadClassWithLayout(bool system, int depth, uint32_t& index) {
        int32_t id = 0;
        int32_t count = 0;
        ClassLayout layout;
        if (!ReadInt32(id) || !ReadString(layout.Name) || !ReadInt32(count)) {
            return false;
        }
        // Every member costs at least a name byte and a type byte.
        if (count < 0 || count > MAX_MEMBERS || static_cast<std::size_t>(count) > Left() / 2) {
            return Fail("class " + layout.Name + " with " + std::to_string(count) + " members");
        }
        layout.Members.resize(static_cast<std::size_t>(count));
        for (Member& member : layout.Members) {
            if (!ReadString(member.Name)) {
                return false;
            }
            // Names must be unique because FindMemberInfo stops at the first match and would hide
            // the second.
            for (const Member& earlier : layout.Members) {
                if (&earlier != &member && earlier.Name == member.Name) {
                    return Fail("class " + layout.Name + " names member " + member.Name + " twice");
                }
            }
        }
        // All type bytes stand together ahead of their extra data, so they are collected first. An
        // Int32 member followed by a string member is stored as 00 01 08: two type bytes, then the
        // primitive code of the first.
        std::vector<uint8_t> types(layout.Members.size());
        for (uint8_t& type : types) {
            if (!ReadByte(type)) {
                return false;
            }
        }
        for (std::size_t i = 0; i < types.size(); ++i) {
            if (!ReadTypeInfo(types[i], layout.Members[i].Type)) {
                return false;
            }
        }
        if (!system) {
            int32_t library = 0;
            if (!ReadInt32(library) || !LibraryIndex(library, layout.Library)) {
                return false;
            }
        }
        // The layout has to be in the graph before StartClass, which looks up its member count by
        // this index.
        const auto layoutIndex = static_cast<uint32_t>(_graph.Layouts.size());
        _graph.Layouts.push_back(std::move(layout));
        // The object gets its index before its values are read, so it precedes the objects nested
        // in it and its own slots can be named as pending references.
        if (!StartClass(id, layoutIndex, index)) {
            return false;
        }
        // Later records of the class name this record's id as their layout.
        _layoutByRecordId.emplace(id, layoutIndex);
        return ReadClassValues(index, depth);
    }

    // Reads an object that borrows an earlier layout. The metadata id is the object id of the
    // record that carried the layout; naming an object that itself borrowed one fails, as only
    // layout-carrying records enter the table.
    bool ReadClassWithId(int depth, uint32_t& index) {
        int32_t id = 0;
        int32_t metadataId = 0;
        if (!ReadInt32(id) || !ReadInt32(metadataId)) {
            return false;
        }
        const auto layout = _layoutByRecordId.find(metadataId);
        if (layout == _layoutByRecordId.end()) {
            return Fail("object " + std::to_string(id) + " takes its layout from id " +
                        std::to_string(metadataId) + ", which carried none");
        }
        return StartClass(id, layout->second, index) && ReadClassValues(index, depth);
    }

    bool StartClass(int32_t id, uint32_t layoutIndex, uint32_t& index) {
        Object object;
        object.ObjectKind = Object::Kind::CLASS;
        object.Layout = layoutIndex;
        // The sign of the id marks a boxed value: -3 is a value type, 7 an ordinary object.
        object.IsValueType = id < 0;
        // The budget is charged before the object is stored and before ReadClassValues reserves
        // room for the values.
        return Spend(_graph.Layouts[layoutIndex].Members.size()) &&
               Register(id, std::move(object), index);
    }

    // Values are gathered aside: reading nested records appends objects, which would move the
    // one being filled.
    bool ReadClassValues(uint32_t index, int depth) {
        // Copied out as a number, because a reference into the object would not survive nested
        // reads.
        const uint32_t layout = _graph.Objects[index].Layout;
        const std::size_t count = _graph.Layouts[layout].Members.size();
        std::vector<Value> values;
        values.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Looked up afresh each time: a nested record may add a layout and move them all.
            const TypeInfo& type = _graph.Layouts[layout].Members[i].Type;
            if (type.Type == BinaryType::PRIMITIVE) {
                if (type.Primitive == PrimitiveType::BOOLEAN) {
                    uint8_t flag = 0;
                    if (!ReadByte(flag)) {
                        return false;
                    }
                    // Any non-zero byte counts as true.
                    values.push_back(Value::Boolean(flag != 0));
                } else {
                    int32_t number = 0;
                    if (!ReadInt32(number)) {
                        return false;
                    }
                    values.push_back(Value::Int32(number));
                }
                continue;
            }
            // Holds the slot until ReadReferenceSlot fills it; for a reference, the null stays
            // until ResolveReferences. `type` must not be used after that call, as nested records
            // may have moved the layouts.
            values.push_back(Value::Null());
            if (!ReadReferenceSlot(index, static_cast<uint32_t>(i), depth, values.back(),
                                   nullptr)) {
                return false;
            }
        }
        // The object's Values stay empty until its whole record is read, so nothing may index them
        // before the record stage is over.
        _graph.Objects[index].Values = std::move(values);
        return true;
    }

    // One member value or array element that is not a primitive. In an array, `nullRun` takes
    // the count of a run of nulls; elsewhere a run is an error.
    bool ReadReferenceSlot(uint32_t owner, uint32_t slot, int depth, Value& out,
                           std::optional<int32_t>* nullRun) {
        // Goes round again only after a library record, which may precede a value but fills no
        // slot itself.
        for (;;) {
            const std::size_t start = _pos;
            uint8_t type = 0;
            if (!ReadByte(type)) {
                return false;
            }
            switch (static_cast<RecordType>(type)) {
                case RecordType::BINARY_LIBRARY:
                    if (!ReadLibrary()) {
                        return false;
                    }
                    continue;
                case RecordType::OBJECT_NULL:
                    out = Value::Null();
                    return true;
                case RecordType::MEMBER_REFERENCE: {
                    int32_t id = 0;
                    if (!ReadInt32(id)) {
                        return false;
                    }
                    // Leaves `out` alone, so the slot keeps its null until the target's id is
                    // looked up.
                    _pending.push_back({owner, slot, id, start});
                    return true;
                }
                case RecordType::OBJECT_NULL_MULTIPLE_256:
                case RecordType::OBJECT_NULL_MULTIPLE: {
                    // Class members are read one slot at a time, so a run that covers several
                    // would have nowhere to go.
                    if (nullRun == nullptr) {
                        return FailAt("a run of nulls outside an array", start);
                    }
                    // Both forms mean the same and differ only in the width of the count: one
                    // byte, up to 255, or four. The count is not judged here, because only
                    // ReadArray knows how many places are left.
                    if (type == static_cast<uint8_t>(RecordType::OBJECT_NULL_MULTIPLE_256)) {
                        uint8_t count = 0;
                        if (!ReadByte(count)) {
                            return false;
                        }
                        *nullRun = count;
                    } else {
                        int32_t count = 0;
                        if (!ReadInt32(count)) {
                            return false;
                        }
                        *nullRun = count;
                    }
                    out = Value::Null();
                    return true;
                }
                case RecordType::CLASS_WITH_ID:
                case RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES:
                case RecordType::CLASS_WITH_MEMBERS_AND_TYPES:
                case RecordType::BINARY_OBJECT_STRING:
                case RecordType::BINARY_ARRAY: {
                    uint32_t index = 0;
                    // The one place where depth grows: the nested record sits one level below its
                    // owner.
                    if (!ReadObjectRecord(type, depth + 1, index)) {
                        return false;
                    }
                    out = Value::Object(index);
                    return true;
                }
                default:
                    return FailAt("record type " + Hex(type) + " where a value belongs", start);
            }
        }
    }

    // Strings are objects with ids of their own, so several members can share one by reference.
    // The && chain also sets the order: Text has to be read before the object is moved into
    // Register.
    bool ReadStringRecord(uint32_t& index) {
        int32_t id = 0;
        Object object;
        object.ObjectKind = Object::Kind::STRING;
        return ReadInt32(id) && ReadString(object.Text) && Register(id, std::move(object), index);
    }

    // Reads the array's description first, registers the array, and then fills its elements in a
    // local vector, as ReadClassValues does, because nested records may move the object.
    bool ReadArray(int depth, uint32_t& index) {
        int32_t id = 0;
        uint8_t arrayType = 0;
        int32_t rank = 0;
        int32_t length = 0;
        uint8_t itemType = 0;
        if (!ReadInt32(id) || !ReadByte(arrayType) || !ReadInt32(rank)) {
            return false;
        }
        // Checked before the length is read, because a record of another rank holds one length for
        // each dimension and would be misread from here on.
        if (arrayType != BINARY_ARRAY_SINGLE || rank != 1) {
            return Fail("array " + std::to_string(id) +
                        " is not a single one-dimensional array, the only kind read");
        }
        if (!ReadInt32(length)) {
            return false;
        }
        if (length < 0 || length > MAX_ARRAY_LENGTH) {
            return Fail("array " + std::to_string(id) + " of length " + std::to_string(length));
        }
        Object object;
        object.ObjectKind = Object::Kind::ARRAY;
        if (!ReadByte(itemType) || !ReadTypeInfo(itemType, object.ItemType)) {
            return false;
        }
        // Primitive items are stored bare, with no record type in front, so ReadReferenceSlot
        // could not read them.
        if (object.ItemType.Type == BinaryType::PRIMITIVE) {
            return Fail("array " + std::to_string(id) + " of primitives (not read)");
        }
        const auto count = static_cast<std::size_t>(length);
        // The length is charged to the shared budget before `items` is allocated, so many arrays
        // that each respect the length limit still cannot add up without bound.
        if (!Spend(count) || !Register(id, std::move(object), index)) {
            return false;
        }
        // Every place starts as null, so a run of nulls only has to be skipped.
        std::vector<Value> items(count, Value::Null());
        // Moves on by one for a single value or by the whole run. With 10 places and i at 4, a run
        // of 6 completes the array and a run of 7 is refused.
        for (std::size_t i = 0; i < count;) {
            std::optional<int32_t> run;
            const std::size_t start = _pos;
            if (!ReadReferenceSlot(index, static_cast<uint32_t>(i), depth, items[i], &run)) {
                return false;
            }
            if (!run) {
                // The test for less than 1 comes first, so the cast sees only positive counts; a
                // run of 0 would otherwise leave i in place.
                ++i;
            } else if (*run < 1 || static_cast<std::size_t>(*run) > count - i) {
                return FailAt("a run of " + std::to_string(*run) + " nulls with " +
                                  std::to_string(count - i) + " places left in array " +
                                  std::to_string(id),
                              start);
            } else {
                i += static_cast<std::size_t>(*run);
            }
        }
        _graph.Objects[index].Values = std::move(items);
        return true;
    }

    // Runs once all records are read: every id is then known and each object's Values have their
    // full size, so the stored owner and slot are in range.
    bool ResolveReferences() {
        for (const Pending& pending : _pending) {
            const auto target = _indexById.find(pending.Id);
            if (target == _indexById.end()) {
                return FailAt("a reference to object " + std::to_string(pending.Id) +
                                  ", which the stream never defines",
                              pending.Offset);
            }
            _graph.Objects[pending.Object].Values[pending.Slot] = Value::Object(target->second);
        }
        return true;
    }

    // The game's records form a tree with shared leaves: a cycle or an object nothing points to
    // can only come from a damaged or hostile file.
    bool CheckShape() {
        const auto root = _indexById.find(_rootId);
        if (root == _indexById.end()) {
            return Fail("the root object " + std::to_string(_rootId) + " is not in the stream");
        }
        _graph.Root = root->second;
        // OPEN means the object is on the current path, DONE that everything below it has been
        // walked. Meeting an OPEN child closes a cycle; meeting a DONE one is plain sharing, such
        // as two members with the same string, and is passed over.
        enum : uint8_t { UNSEEN, OPEN, DONE };
        std::vector<uint8_t> mark(_graph.Objects.size(), UNSEEN);
        // A stack of its own instead of recursion, because references can chain objects far deeper
        // than MAX_NESTING allows records to nest. Each entry holds an object and the position of
        // its next value.
        std::vector<std::pair<uint32_t, std::size_t>> stack;
        stack.emplace_back(_graph.Root, 0);
        mark[_graph.Root] = OPEN;
        while (!stack.empty()) {
            auto& [index, next] = stack.back();
            const std::vector<Value>& values = _graph.Objects[index].Values;
            if (next == values.size()) {
                mark[index] = DONE;
                stack.pop_back();
                continue;
            }
            // Advanced before anything is pushed: emplace_back may move the stack, after which
            // `index` and `next` no longer refer to valid entries. The next round fetches them
            // again.
            const Value value = values[next++];
            if (value.GetKind() != Value::Kind::OBJECT) {
                continue;
            }
            const uint32_t child = value.AsObject();
            if (mark[child] == OPEN) {
                return Fail("the objects form a cycle through object " +
                            std::to_string(_graph.Objects[child].Id));
            }
            if (mark[child] == UNSEEN) {
                mark[child] = OPEN;
                stack.emplace_back(child, 0);
            }
        }
        // Whatever is still UNSEEN has no chain of values leading to it from the root; the error
        // names the first one in stream order of registration.
        for (std::size_t i = 0; i < mark.size(); ++i) {
            if (mark[i] == UNSEEN) {
                return Fail("object " + std::to_string(_graph.Objects[i].Id) +
                            " is not reachable from the root");
            }
        }
        return true;
    }

    std::span<const uint8_t> _bytes;
    std::size_t _pos = 0;
    std::string _error;
    // Built up in place and handed out only if all four stages succeed.
    Graph _graph;
    int32_t _rootId = 0;
    // Total charged by Spend so far, for class members and array places together.
    std::size_t _values = 0;
    // Ordered maps: ids come from the file, and a hash table keyed by them could be made to
    // collide at will.
    std::map<int32_t, uint32_t> _indexById;
    // From the object id of a layout-carrying record to the index in Graph::Layouts.
    std::map<int32_t, uint32_t> _layoutByRecordId;
    // From the stream's library id to the index in Graph::Libraries.
    std::map<int32_t, int32_t> _libraries;
    // References in the order they were read, so the first one that cannot be resolved is the one
    // reported.
    std::vector<Pending> _pending;
};

}  // namespace

// Uses a new parser for each call, so ids, budget and errors never carry over from one stream to
// the next.
ReadResult ReadStream(std::span<const uint8_t> bytes) {
    return Parser(bytes).Run();
}

}  // namespace platform::nrbf
