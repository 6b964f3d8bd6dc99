// The stream writer. It follows the formatter's habits exactly: objects breadth first from a
// queue, strings and boxed values inline where met, one id counter for objects, strings,
// libraries and boxed values, and the counter's quirk of skipping a repeated lookup.
#include "platform/nrbf/NrbfWriter.h"

#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/nrbf/NrbfRecords.h"

namespace platform::nrbf {

namespace {

// Turns a graph into stream bytes in one pass over a queue. Run numbers the root, writes the
// header and then drains the queue; writing a class or array sends each reference through
// WriteReference, which may append more objects to that queue. Ids, library ids and layout records
// are remembered in maps shared by these steps, and one counter feeds all the ids, so the order of
// calls decides the numbers in the output. Library records must be out before the record that
// names them begins.
class Emitter final {
public:
    // Keeps only a reference, so the graph must outlive Run.
    explicit Emitter(const Graph& graph) : _graph(graph) {}

    std::vector<uint8_t> Run() {
        bool isNew = false;
        // The header carries the root's id, so the root is numbered before any byte is written; as
        // the first lookup it gets 1.
        const int32_t rootId = IdOf(_graph.Root, isNew);
        Record(RecordType::SERIALIZED_STREAM_HEADER);
        Int32(rootId);
        Int32(HEADER_ID);
        Int32(MAJOR_VERSION);
        Int32(MINOR_VERSION);
        _queue.push_back(_graph.Root);
        while (!_queue.empty()) {
            const uint32_t index = _queue.front();
            _queue.pop_front();
            // The id is already in the map: an index is queued only after IdOf has numbered it.
            // Calling IdOf here instead could use up a counter value and shift later ids.
            WriteQueued(index, _ids.at(index));
        }
        Record(RecordType::MESSAGE_END);
        // Empties the buffer while the counter and maps keep their state, so an Emitter serves for
        // one Run.
        return std::move(_out);
    }

private:
    void Byte(uint8_t value) { _out.push_back(value); }

    void Record(RecordType type) { Byte(static_cast<uint8_t>(type)); }

    // Low byte first whatever the host's byte order; the unsigned copy keeps the shifts well
    // defined for negative ids, and -1 becomes four 0xff bytes.
    void Int32(int32_t value) {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            Byte(static_cast<uint8_t>(bits >> shift));
        }
    }

    // The length prefix counts bytes, not characters, in groups of seven bits, lowest first, with
    // the high bit set on all but the last. A length of 300 gives 0xac 0x02; an empty string gives
    // a single 0.
    void String(const std::string& text) {
        auto length = static_cast<uint32_t>(text.size());
        while (length >= 0x80) {
            Byte(static_cast<uint8_t>(length | 0x80));
            length >>= 7;
        }
        Byte(static_cast<uint8_t>(length));
        _out.insert(_out.end(), text.begin(), text.end());
    }

    // The formatter's id lookup: every lookup uses up a counter value, except one for the very
    // object looked up last, which answers at once.
    int32_t IdOf(uint32_t index, bool& isNew) {
        // Looking up A, A, B yields 1, 1, 2 from a fresh counter, but A, B, A yields 1, 2, 1 and
        // still burns 3, so the next new object gets 4.
        if (_previous == index) {
            isNew = false;
            return _previousId;
        }
        const int32_t counter = _nextId++;
        // For a known index emplace leaves the old entry alone, so the first id stays and the
        // fresh counter value is dropped.
        const auto [entry, inserted] = _ids.emplace(index, counter);
        isNew = inserted;
        _previous = index;
        _previousId = entry->second;
        return entry->second;
    }

    // A library takes an id from the same counter the first time a record needs it, and its
    // record goes just before that record.
    int32_t LibraryId(int32_t library) {
        const auto found = _libraryIds.find(library);
        if (found != _libraryIds.end()) {
            return found->second;
        }
        const int32_t id = _nextId++;
        // Forgets the last lookup, so asking for that same object again after a new library uses
        // up a counter value.
        _previous.reset();
        _libraryIds.emplace(library, id);
        Record(RecordType::BINARY_LIBRARY);
        Int32(id);
        String(_graph.LibraryName(library));
        return id;
    }

    void TypeByte(const TypeInfo& type) { Byte(static_cast<uint8_t>(type.Type)); }

    void TypeDetail(const TypeInfo& type) {
        switch (type.Type) {
            case BinaryType::PRIMITIVE:
                Byte(static_cast<uint8_t>(type.Primitive));
                break;
            case BinaryType::STRING:
                break;
            case BinaryType::SYSTEM_CLASS:
                String(type.ClassName);
                break;
            case BinaryType::CLASS:
                String(type.ClassName);
                // Needs the library to be numbered already, as at() throws otherwise; WriteClass
                // and WriteArray call LibraryId before their own record for this reason.
                Int32(_libraryIds.at(type.Library));
                break;
        }
    }

    void WriteQueued(uint32_t index, int32_t id) {
        const Object& object = _graph.Objects[index];
        switch (object.ObjectKind) {
            case Object::Kind::CLASS:
                WriteClass(id, object);
                break;
            case Object::Kind::ARRAY:
                WriteArray(id, object);
                break;
            // Reached only when the root itself is a string, since WriteReference writes new
            // strings inline and never queues them.
            case Object::Kind::STRING:
                Record(RecordType::BINARY_OBJECT_STRING);
                Int32(id);
                String(object.Text);
                break;
        }
    }

    void WriteClass(int32_t id, const Object& object) {
        const ClassLayout& layout = _graph.LayoutOf(object);
        std::optional<int32_t> library;
        // All library lookups come before the first byte of the class record, because LibraryId
        // may write a whole record of its own. The class's own library goes first, then those of
        // its members in order, which fixes their ids.
        if (layout.Library != NO_LIBRARY) {
            library = LibraryId(layout.Library);
        }
        for (const Member& member : layout.Members) {
            if (member.Type.Type == BinaryType::CLASS) {
                LibraryId(member.Type.Library);
            }
        }
        // A layout is spelled out once; later objects of it name the id of the object that carried
        // it, which is negative if that was a boxed value.
        const auto known = _layoutRecords.find(object.Layout);
        if (known != _layoutRecords.end()) {
            Record(RecordType::CLASS_WITH_ID);
            Int32(id);
            Int32(known->second);
        } else {
            // Registered before the member values are written, so a boxed value of the same layout
            // nested in them can already refer to it.
            _layoutRecords.emplace(object.Layout, id);
            Record(library ? RecordType::CLASS_WITH_MEMBERS_AND_TYPES
                           : RecordType::SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES);
            Int32(id);
            String(layout.Name);
            Int32(static_cast<int32_t>(layout.Members.size()));
            // Names, type bytes and type details go out as three separate runs, not member by
            // member.
            for (const Member& member : layout.Members) {
                String(member.Name);
            }
            for (const Member& member : layout.Members) {
                TypeByte(member.Type);
            }
            for (const Member& member : layout.Members) {
                TypeDetail(member.Type);
            }
            if (library) {
                Int32(*library);
            }
        }
        for (std::size_t i = 0; i < layout.Members.size(); ++i) {
            const TypeInfo& type = layout.Members[i].Type;
            const Value& value = object.Values[i];
            // Primitive values are bare bytes with no record kind in front, so a reader can only
            // place them by the member types in the layout.
            if (type.Type != BinaryType::PRIMITIVE) {
                WriteReference(value);
            } else if (type.Primitive == PrimitiveType::BOOLEAN) {
                Byte(value.AsBoolean() ? 1 : 0);
            } else {
                Int32(value.AsInt32());
            }
        }
    }

    void WriteArray(int32_t id, const Object& object) {
        if (object.ItemType.Type == BinaryType::CLASS) {
            LibraryId(object.ItemType.Library);
        }
        Record(RecordType::BINARY_ARRAY);
        Int32(id);
        Byte(BINARY_ARRAY_SINGLE);
        // One dimension, followed by its length.
        Int32(1);
        Int32(static_cast<int32_t>(object.Values.size()));
        TypeByte(object.ItemType);
        TypeDetail(object.ItemType);
        // Nulls are held back and written as one run: null, null, A, null becomes a run of two, A,
        // then a single null. Class members get no such merging; each null there is its own
        // record.
        int32_t nulls = 0;
        for (const Value& value : object.Values) {
            if (value.IsNull()) {
                ++nulls;
                continue;
            }
            WriteNulls(nulls);
            nulls = 0;
            WriteReference(value);
        }
        // Flushes nulls at the end of the array, which no later item would trigger.
        WriteNulls(nulls);
    }

    // Picks the shortest form: one byte for a single null, two for 2 to 255, five from 256 up,
    // where the count no longer fits a byte. Zero writes nothing, so callers need not check.
    void WriteNulls(int32_t count) {
        if (count == 1) {
            Record(RecordType::OBJECT_NULL);
        } else if (count > 1 && count < 256) {
            Record(RecordType::OBJECT_NULL_MULTIPLE_256);
            Byte(static_cast<uint8_t>(count));
        } else if (count >= 256) {
            Record(RecordType::OBJECT_NULL_MULTIPLE);
            Int32(count);
        }
    }

    // A member or element that is not a primitive: null, a string (inline the first time), a
    // boxed value (always inline, always a new id) or an object (queued the first time).
    void WriteReference(const Value& value) {
        if (value.GetKind() != Value::Kind::OBJECT) {
            Record(RecordType::OBJECT_NULL);
            return;
        }
        const uint32_t index = value.AsObject();
        const Object& object = _graph.Objects[index];
        if (object.ObjectKind == Object::Kind::CLASS && object.IsValueType) {
            // Takes the counter's value negated, so with the counter at 7 the id is -7 and 8 comes
            // next. It bypasses the id map, so a second reference writes the value out again, and
            // it recurses instead of queueing, so call depth follows the nesting of boxed values.
            WriteClass(-_nextId++, object);
            return;
        }
        bool isNew = false;
        const int32_t id = IdOf(index, isNew);
        if (isNew && object.ObjectKind == Object::Kind::STRING) {
            Record(RecordType::BINARY_OBJECT_STRING);
            Int32(id);
            String(object.Text);
            return;
        }
        if (isNew) {
            // Only the first reference queues the object, so shared objects are written once and
            // cycles end. The reference itself goes out now, ahead of the object's record.
            _queue.push_back(index);
        }
        Record(RecordType::MEMBER_REFERENCE);
        Int32(id);
    }

    const Graph& _graph;
    std::vector<uint8_t> _out;
    int32_t _nextId = 1;
    std::unordered_map<uint32_t, int32_t> _ids;
    std::unordered_map<int32_t, int32_t> _libraryIds;
    // From layout index to the id of the first object written with it.
    std::unordered_map<uint32_t, int32_t> _layoutRecords;
    // Empty until the first lookup and after each new library, when no shortcut applies.
    std::optional<uint32_t> _previous;
    int32_t _previousId = 0;
    std::deque<uint32_t> _queue;
};

}  // namespace

std::vector<uint8_t> WriteStream(const Graph& graph) {
    return Emitter(graph).Run();
}

}  // namespace platform::nrbf
