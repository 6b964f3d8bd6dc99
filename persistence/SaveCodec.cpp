// Maps the save records onto the stream's object graph and back. Writing builds the exact graph
// the shipped game's classes make; reading looks members up by name and checks each one's type.
#include "persistence/SaveCodec.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "game/Const.h"
#include "game/Rules.h"
#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"

namespace nrbf = platform::nrbf;

namespace {

using nrbf::BinaryType;
using nrbf::PrimitiveType;

// The two list names below are joined from this string while the program starts. Constants in one
// source file are set up in the order they stand, so this one must stay above them.
const std::string LIBRARY = SAVE_LIBRARY_NAME;
// This is .NET's own spelling of a generic type: the `1 says one type argument, and the double
// brackets hold the item class with its library. Fields::List joins the same text again from the
// item class, so a change to the spelling here has to be made there too, or written sessions would
// no longer read back.
const std::string BOARD_LIST = "System.Collections.Generic.List`1[[BoardState, " + LIBRARY + "]]";
const std::string UNPLACED_LIST =
    "System.Collections.Generic.List`1[[UnplacedState, " + LIBRARY + "]]";
// The plus sign is how .NET names a type nested in another, here DiceColor inside Enums.
const std::string COLOR_CLASS = "Enums+DiceColor";

// ---- Writing ---------------------------------------------------------------------------------

nrbf::Member Primitive(std::string name, PrimitiveType type) {
    return {std::move(name), {BinaryType::PRIMITIVE, type, {}, {}}};
}

// Every graph the game writes names one library, its own, first.
constexpr int32_t GAME_LIBRARY = 0;

// Only a CLASS reference carries a library; strings and system classes get NO_LIBRARY. The INT32
// fills the primitive slot of the type, which has no meaning for a reference and which
// Fields::Matches does not compare.
nrbf::Member Reference(std::string name, BinaryType type, std::string className = {}) {
    const int32_t library = type == BinaryType::CLASS ? GAME_LIBRARY : nrbf::NO_LIBRARY;
    return {std::move(name), {type, PrimitiveType::INT32, std::move(className), library}};
}

// Collects a graph as flat lists in which layouts and objects refer to each other by index, so the
// lists may grow without breaking a reference. An object needs the indexes of what it holds, so
// the parts are built before the whole: strings and colour boxes, then records, lists, and the
// root last. One builder makes one graph.
class GraphBuilder final {
public:
    // Being the first library pushed gives it index 0, which is what GAME_LIBRARY stands for in
    // every layout and reference.
    GraphBuilder() { _graph.Libraries.push_back(LIBRARY); }

    // The returned index is shared by all objects of the class: the sixteen board records of a
    // session point to one BoardState layout.
    uint32_t Layout(std::string name, int32_t library, std::vector<nrbf::Member> members) {
        _graph.Layouts.push_back({std::move(name), library, std::move(members)});
        return static_cast<uint32_t>(_graph.Layouts.size() - 1);
    }

    // Values are matched to the layout's members by position, and nothing here checks their number
    // or kinds, so each call must list them in the order its Layout call did. The valueType flag
    // marks a boxed value such as a dice colour.
    uint32_t Class(uint32_t layout, std::vector<nrbf::Value> values, bool valueType = false) {
        nrbf::Object object;
        object.ObjectKind = nrbf::Object::Kind::CLASS;
        object.Layout = layout;
        object.IsValueType = valueType;
        object.Values = std::move(values);
        return Add(std::move(object));
    }

    // The runtime has one empty string object, so every empty key is the same object to the
    // formatter; every other key is built afresh by the board and so is an object of its own.
    uint32_t String(const std::string& text) {
        if (text.empty() && _emptyString) {
            return *_emptyString;
        }
        nrbf::Object object;
        object.ObjectKind = nrbf::Object::Kind::STRING;
        object.Text = text;
        const uint32_t index = Add(std::move(object));
        // Remembers the first empty text for later calls. Index 0 is a real object, so an
        // optional, not a zero, tells that there has been none yet.
        if (text.empty()) {
            _emptyString = index;
        }
        return index;
    }

    // A List<T> filled by Add: the array grows 0, 4, 8, 16 ..., each Add counts as one change.
    uint32_t List(uint32_t layout, const std::string& itemClass, std::vector<uint32_t> items) {
        // Starts at 4 because doubling from 0 would never end. No items give 0 slots, 3 give 4, 5
        // give 8, and the sixteen board records exactly 16.
        std::size_t capacity = items.empty() ? 0 : 4;
        while (capacity < items.size()) {
            capacity *= 2;
        }
        nrbf::Object array;
        array.ObjectKind = nrbf::Object::Kind::ARRAY;
        array.ItemType = {BinaryType::CLASS, PrimitiveType::INT32, itemClass, GAME_LIBRARY};
        // All slots start as null and the items then fill the front, so 3 items leave slot 3 null.
        // The reader stops at _size and does not touch the spare ones.
        array.Values.assign(capacity, nrbf::Value::Null());
        for (std::size_t i = 0; i < items.size(); ++i) {
            array.Values[i] = nrbf::Value::Object(items[i]);
        }
        // The same count serves twice below, as _size and as _version, in the order listLayout
        // declares them. The array is added before the list object because the list refers to it
        // by index.
        const auto count = static_cast<int32_t>(items.size());
        const uint32_t arrayIndex = Add(std::move(array));
        return Class(layout, {nrbf::Value::Object(arrayIndex), nrbf::Value::Int32(count),
                              nrbf::Value::Int32(count)});
    }

    // Moves the graph out, so the builder must not be used again afterwards.
    nrbf::Graph Finish(uint32_t root) {
        _graph.Root = root;
        return std::move(_graph);
    }

private:
    uint32_t Add(nrbf::Object object) {
        _graph.Objects.push_back(std::move(object));
        return static_cast<uint32_t>(_graph.Objects.size() - 1);
    }

    nrbf::Graph _graph;
    std::optional<uint32_t> _emptyString;
};

// ---- Reading ---------------------------------------------------------------------------------

constexpr std::size_t NAME_SHOWN = 160;

// A text from the file as a message may show it: outside printable ASCII as \xHH, and cut when
// long (keys at 24 bytes, class and library names at 160).
std::string Shown(std::string_view text, std::size_t maxShown = 24) {
    // The limit counts bytes of the input, not characters of the output: 24 unprintable bytes show
    // as 96 characters. Quotes and backslashes are escaped too, so the closing quote and a real \x
    // in the text cannot be mistaken. The dots after the quote tell that the text was cut.
    std::string shown = "\"";
    for (std::size_t i = 0; i < text.size() && i < maxShown; ++i) {
        // Without the unsigned cast a byte such as 0xff could be negative where char is signed,
        // and would print as ffffffff instead of ff. An escape takes four characters and the end
        // mark, which fits the buffer.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\') {
            shown += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    shown += text.size() > maxShown ? "\"..." : "\"";
    return shown;
}

// Reads typed members of the graph's objects; the first failure keeps its text, naming the path
// of the member from the root.
class Fields final {
public:
    // Keeps a reference only, so the graph must outlive this object and every object pointer it
    // hands out.
    explicit Fields(const nrbf::Graph& graph) : _graph(graph) {}

    const std::string& Error() const { return _error; }

    // Always returns false, so a check can fail and leave in one statement. Failures are noted
    // where they are found and the callers above just pass false on, so the text that stays is the
    // most exact one.
    bool Fail(const std::string& path, const std::string& message) {
        if (_error.empty()) {
            _error = path + ": " + message;
        }
        return false;
    }

    // A class object recorded under the name the game gives it, from the game's library (or,
    // for a system class, from the core library).
    const nrbf::Object* Class(const nrbf::Value& value, const std::string& path,
                              const std::string& className, bool system = false) {
        if (value.IsNull()) {
            Fail(path, "is null");
            return nullptr;
        }
        const nrbf::Object* object = ObjectOf(value);
        // The kind is checked before the layout is asked for, since only class objects are given
        // one. Then the name is compared, and the library last, so a message names the first thing
        // that differs.
        if (object == nullptr || object->ObjectKind != nrbf::Object::Kind::CLASS) {
            Fail(path, "is not a class object");
            return nullptr;
        }
        const nrbf::ClassLayout& layout = _graph.LayoutOf(*object);
        if (layout.Name != className) {
            Fail(path, "is a " + Shown(layout.Name, NAME_SHOWN) + ", not a " +
                           Shown(className, NAME_SHOWN));
            return nullptr;
        }
        if (!FromLibrary(layout.Library, system, path)) {
            return nullptr;
        }
        return object;
    }

    // On failure the out value is left as it was and the reason is in Error(). Boolean below works
    // the same way.
    bool Int32(const nrbf::Object& owner, const char* name, const std::string& path, int32_t& out) {
        const nrbf::Value* value = Primitive(owner, name, path, PrimitiveType::INT32, "an Int32");
        if (value != nullptr) {
            out = value->AsInt32();
        }
        return value != nullptr;
    }

    bool Boolean(const nrbf::Object& owner, const char* name, const std::string& path, bool& out) {
        const nrbf::Value* value =
            Primitive(owner, name, path, PrimitiveType::BOOLEAN, "a Boolean");
        if (value != nullptr) {
            out = value->AsBoolean();
        }
        return value != nullptr;
    }

    // A null string reads as empty: the game cannot tell them apart and never writes null.
    bool Text(const nrbf::Object& owner, const char* name, const std::string& path,
              std::string& out) {
        const nrbf::Value* value = Find(owner, name, path);
        if (value == nullptr) {
            return false;
        }
        // The declaration is checked even when the value turns out to be null, so a null in a
        // member declared as something other than a string is still refused.
        if (!Declared(owner, name, path, {BinaryType::STRING, PrimitiveType::INT32, {}, {}})) {
            return false;
        }
        if (value->IsNull()) {
            out.clear();
            return true;
        }
        const nrbf::Object* object = ObjectOf(*value);
        if (object == nullptr || object->ObjectKind != nrbf::Object::Kind::STRING) {
            return Fail(path + "." + name, "is not a string");
        }
        out = object->Text;
        return true;
    }

    // An enum is a boxed object with one Int32 member, value__. Numbers outside the enumeration
    // are kept for the caller to judge.
    bool Color(const nrbf::Object& owner, const char* name, const std::string& path,
               Enums::DiceColor& out) {
        const nrbf::Value* value = Find(owner, name, path);
        if (value == nullptr || !Declared(owner, name, path, GameClass(COLOR_CLASS))) {
            return false;
        }
        const std::string memberPath = path + "." + name;
        // Class refuses a null value, so unlike a string or a list, a colour has to be there.
        const nrbf::Object* box = Class(*value, memberPath, COLOR_CLASS);
        int32_t number = 0;
        if (box == nullptr || !Int32(*box, "value__", memberPath, number)) {
            return false;
        }
        // A number that names no colour passes through here and is caught later by
        // ValidateSessionData, which can report it together with its board record or deck slot.
        out = static_cast<Enums::DiceColor>(number);
        return true;
    }

    // A List<T> of the game's class `itemClass` (as "BoardState"): its first _size slots of
    // _items, each read by `readItem`. A null list is empty.
    template <typename Item, typename ReadItem>
    bool List(const nrbf::Object& owner, const char* name, const std::string& path,
              const std::string& itemClass, std::vector<Item>& out, ReadItem readItem) {
        const std::string listClass =
            "System.Collections.Generic.List`1[[" + itemClass + ", " + LIBRARY + "]]";
        const nrbf::Value* value = Find(owner, name, path);
        if (value == nullptr ||
            !Declared(owner, name, path,
                      {BinaryType::SYSTEM_CLASS, PrimitiveType::INT32, listClass, {}})) {
            return false;
        }
        // Cleared before the null check, so a null list gives an empty result whatever the caller
        // passed in.
        out.clear();
        if (value->IsNull()) {
            return true;
        }
        const std::string listPath = path + "." + name;
        const nrbf::Object* list = Class(*value, listPath, listClass, true);
        if (list == nullptr) {
            return false;
        }
        // Only _items and _size matter for reading; _version is neither needed nor checked, so a
        // list changed many times by the game reads just as well.
        const nrbf::Value* itemsValue = Find(*list, "_items", listPath);
        int32_t size = 0;
        if (itemsValue == nullptr ||
            !Declared(*list, "_items", listPath, GameClass(itemClass + "[]")) ||
            !Int32(*list, "_size", listPath, size)) {
            return false;
        }
        const nrbf::Object* items = ObjectOf(*itemsValue);
        if (items == nullptr || items->ObjectKind != nrbf::Object::Kind::ARRAY) {
            return Fail(listPath + "._items", "is not an array");
        }
        // The member's declared type and the type the array itself carries are separate entries in
        // the stream, so both are checked: the first as "BoardState[]", the second as
        // "BoardState".
        if (!Matches(items->ItemType, GameClass(itemClass), listPath + "._items")) {
            return false;
        }
        // Fewer items than slots is normal, as 5 in 8, but the loop below indexes the slots up to
        // _size, so it may not be larger than the array or negative.
        if (size < 0 || static_cast<std::size_t>(size) > items->Values.size()) {
            return Fail(listPath, "_size " + std::to_string(size) + " with " +
                                      std::to_string(items->Values.size()) + " slots");
        }
        // Bounds the count before the resize below makes room for that many items.
        if (size > MAX_SAVED_LIST_ITEMS) {
            return Fail(listPath, std::to_string(size) + " items, more than the " +
                                      std::to_string(MAX_SAVED_LIST_ITEMS) + " read");
        }
        out.resize(static_cast<std::size_t>(size));
        // The first item that fails ends the read and leaves the output partly filled. That does
        // no harm because Decode hands its data on only when the whole root has been read.
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::string itemPath = listPath + "[" + std::to_string(i) + "]";
            const nrbf::Object* item = Class(items->Values[i], itemPath, itemClass);
            if (item == nullptr || !readItem(*this, *item, itemPath, out[i])) {
                return false;
            }
        }
        return true;
    }

private:
    // GAME_LIBRARY here only marks the type as the game's. A file may number its libraries
    // differently, so the index is never compared; FromLibrary goes by the name.
    static nrbf::TypeInfo GameClass(std::string className) {
        return {BinaryType::CLASS, PrimitiveType::INT32, std::move(className), GAME_LIBRARY};
    }

    static std::string Describe(const nrbf::TypeInfo& type) {
        switch (type.Type) {
            case BinaryType::PRIMITIVE:
                return "a primitive";
            case BinaryType::STRING:
                return "a string";
            case BinaryType::SYSTEM_CLASS:
                return "system class " + Shown(type.ClassName, NAME_SHOWN);
            case BinaryType::CLASS:
                return "class " + Shown(type.ClassName, NAME_SHOWN);
        }
        return "unknown";
    }

    // The game's library by its full name; a system class has none.
    bool FromLibrary(int32_t library, bool system, const std::string& path) {
        // The two cases ask opposite things: a system class must name no library at all, while a
        // game class must come from one whose full name equals LIBRARY.
        if (system ? library == nrbf::NO_LIBRARY : _graph.LibraryName(library) == LIBRARY) {
            return true;
        }
        return Fail(path,
                    library == nrbf::NO_LIBRARY
                        ? std::string("names no library")
                        : "is from library " + Shown(_graph.LibraryName(library), NAME_SHOWN));
    }

    // A declared member or array item type as the game's classes declare it; `expected` names
    // the game's library as GAME_LIBRARY.
    bool Matches(const nrbf::TypeInfo& type, const nrbf::TypeInfo& expected,
                 const std::string& path) {
        // Compares the kind and class name, and after that the library, for game classes alone.
        // The primitive type is left out, since primitive members are checked in Primitive
        // instead.
        if (type.Type != expected.Type || type.ClassName != expected.ClassName) {
            return Fail(path, "is declared as " + Describe(type) + ", not " + Describe(expected));
        }
        return type.Type != BinaryType::CLASS || FromLibrary(type.Library, false, path);
    }

    bool Declared(const nrbf::Object& owner, const char* name, const std::string& path,
                  const nrbf::TypeInfo& expected) {
        // The member info is used without a null check, so the caller must have found the member
        // with Find first.
        return Matches(_graph.FindMemberInfo(owner, name)->Type, expected, path + "." + name);
    }

    // Gives null both for a null value and for a primitive, so callers that treat null as allowed
    // ask IsNull before coming here.
    const nrbf::Object* ObjectOf(const nrbf::Value& value) const {
        if (value.GetKind() != nrbf::Value::Kind::OBJECT) {
            return nullptr;
        }
        return &_graph.Objects[value.AsObject()];
    }

    // A null pointer from here means the member is missing, and the failure is already noted. A
    // member that is present but holds null comes back as a valid pointer to a null value.
    const nrbf::Value* Find(const nrbf::Object& owner, const char* name, const std::string& path) {
        const nrbf::Value* value = _graph.FindMember(owner, name);
        if (value == nullptr) {
            Fail(path, std::string("has no member ") + name);
        }
        return value;
    }

    const nrbf::Value* Primitive(const nrbf::Object& owner, const char* name,
                                 const std::string& path, PrimitiveType type, const char* what) {
        const nrbf::Value* value = Find(owner, name, path);
        if (value == nullptr) {
            return nullptr;
        }
        // The declared type is checked before the callers use AsInt32 or AsBoolean, so those are
        // only asked for the kind the member was declared with.
        const nrbf::Member* member = _graph.FindMemberInfo(owner, name);
        if (member->Type.Type != BinaryType::PRIMITIVE || member->Type.Primitive != type) {
            Fail(path + "." + name, std::string("is not ") + what);
            return nullptr;
        }
        return value;
    }

    const nrbf::Graph& _graph;
    std::string _error;
};

// Runs the whole read: bytes to graph, root checked by class name, then readRoot to fill the data.
// The root's name also begins every path, so an error reads like "SessionData.State[3].Key: is not
// a string". Only shape and types are judged here, not whether the values make sense.
template <typename T, typename ReadRoot>
DecodeResult<T> Decode(std::span<const uint8_t> bytes, const char* rootName, ReadRoot readRoot) {
    DecodeResult<T> result;
    nrbf::ReadResult stream = nrbf::ReadStream(bytes);
    if (!stream.Ok()) {
        result.Error = stream.Error;
        return result;
    }
    // Refers to stream.Content, so the stream has to stay alive and unmoved until the reading is
    // done.
    Fields fields(stream.Content);
    T data;
    const nrbf::Object* root =
        fields.Class(nrbf::Value::Object(stream.Content.Root), rootName, rootName);
    if (root != nullptr && readRoot(fields, *root, std::string(rootName), data)) {
        // The value is set only after every member has been read; otherwise the result carries
        // just the error text and a half-read record is dropped.
        result.Value = std::move(data);
    } else {
        result.Error = fields.Error();
    }
    return result;
}

// Passed to Fields::List, which calls it once for each item. The chain stops at the first member
// that fails, and as members are found by name, their order in the file does not matter.
bool ReadBoardState(Fields& fields, const nrbf::Object& item, const std::string& path,
                    BoardState& out) {
    return fields.Text(item, "Key", path, out.Key) &&
           fields.Boolean(item, "HasDice", path, out.HasDice) &&
           fields.Color(item, "DiceColor", path, out.DiceColor) &&
           fields.Int32(item, "DiceValue", path, out.DiceValue);
}

bool ReadUnplacedState(Fields& fields, const nrbf::Object& item, const std::string& path,
                       UnplacedState& out) {
    return fields.Int32(item, "DeckIndex", path, out.DeckIndex) &&
           fields.Color(item, "DiceColor", path, out.DiceColor) &&
           fields.Int32(item, "DiceValue", path, out.DiceValue);
}

// ---- Validation ------------------------------------------------------------------------------

bool IsDiceColor(Enums::DiceColor color) {
    // A number counts as a colour when Enums::Name has a name for it, so a colour added to the
    // enumeration needs one there before sessions holding it will pass.
    return !Enums::Name(color).empty();
}

// The board coordinates of a key, only for the sixteen texts "1-1" ... "4-4" exactly.
std::optional<std::pair<int, int>> BoardKey(std::string_view key) {
    // The length is checked first so that the three characters can be indexed, and it also shuts
    // out longer forms such as "01-1".
    if (key.size() != 3 || key[1] != '-') {
        return std::nullopt;
    }
    // A character below '0' gives a negative number and a letter one far above 9, so the range
    // check below refuses them along with digits off the board, such as the 5 in "1-5".
    const int x = key[0] - '0';
    const int y = key[2] - '0';
    if (x < 1 || x > Const::BOARD_SIZE || y < 1 || y > Const::BOARD_SIZE) {
        return std::nullopt;
    }
    return std::pair{x, y};
}

}  // namespace

std::vector<uint8_t> EncodeSaveData(const SaveData& data) {
    GraphBuilder builder;
    const uint32_t layout =
        builder.Layout("SaveData", GAME_LIBRARY,
                       {
                           Primitive("HighScore", PrimitiveType::INT32),
                           Primitive("SoundMuted", PrimitiveType::BOOLEAN),
                           Primitive("MusicMuted", PrimitiveType::BOOLEAN),
                           Primitive("DisableHaptics", PrimitiveType::BOOLEAN),
                           Primitive("DisableScreenshake", PrimitiveType::BOOLEAN),
                           Primitive("Colorblind", PrimitiveType::BOOLEAN),
                       });
    // These values go in the order of the members above. Five of them are Booleans, so two swapped
    // lines would still write a valid file and read back as the wrong settings.
    const uint32_t root = builder.Class(layout, {
                                                    nrbf::Value::Int32(data.HighScore),
                                                    nrbf::Value::Boolean(data.SoundMuted),
                                                    nrbf::Value::Boolean(data.MusicMuted),
                                                    nrbf::Value::Boolean(data.DisableHaptics),
                                                    nrbf::Value::Boolean(data.DisableScreenshake),
                                                    nrbf::Value::Boolean(data.Colorblind),
                                                });
    return nrbf::WriteStream(builder.Finish(root));
}

DecodeResult<SaveData> DecodeSaveData(std::span<const uint8_t> bytes) {
    return Decode<SaveData>(
        bytes, "SaveData",
        [](Fields& fields, const nrbf::Object& root, const std::string& path, SaveData& out) {
            return fields.Int32(root, "HighScore", path, out.HighScore) &&
                   fields.Boolean(root, "SoundMuted", path, out.SoundMuted) &&
                   fields.Boolean(root, "MusicMuted", path, out.MusicMuted) &&
                   fields.Boolean(root, "DisableHaptics", path, out.DisableHaptics) &&
                   fields.Boolean(root, "DisableScreenshake", path, out.DisableScreenshake) &&
                   fields.Boolean(root, "Colorblind", path, out.Colorblind);
        });
}

// Layouts come first because each object names its layout by index, then the items, the two lists
// around them and the root. Every stage uses indexes from the one before, so the stages cannot
// change places.
std::vector<uint8_t> EncodeSessionData(const SessionData& data) {
    GraphBuilder builder;
    const uint32_t session =
        builder.Layout("SessionData", GAME_LIBRARY,
                       {
                           Primitive("Score", PrimitiveType::INT32),
                           Primitive("Rerolls", PrimitiveType::INT32),
                           Reference("State", BinaryType::SYSTEM_CLASS, BOARD_LIST),
                           Reference("Unplaced", BinaryType::SYSTEM_CLASS, UNPLACED_LIST),
                       });
    // The list classes belong to the system and so get no library, but their _items arrays hold
    // the game's classes and do name it. Reading asks for the same split.
    const auto listLayout = [&](const std::string& name, const char* arrayName) {
        return builder.Layout(name, nrbf::NO_LIBRARY,
                              {
                                  Reference("_items", BinaryType::CLASS, arrayName),
                                  Primitive("_size", PrimitiveType::INT32),
                                  Primitive("_version", PrimitiveType::INT32),
                              });
    };
    const uint32_t boardList = listLayout(BOARD_LIST, "BoardState[]");
    const uint32_t unplacedList = listLayout(UNPLACED_LIST, "UnplacedState[]");
    const uint32_t board =
        builder.Layout("BoardState", GAME_LIBRARY,
                       {
                           Reference("Key", BinaryType::STRING),
                           Primitive("HasDice", PrimitiveType::BOOLEAN),
                           Reference("DiceColor", BinaryType::CLASS, COLOR_CLASS),
                           Primitive("DiceValue", PrimitiveType::INT32),
                       });
    const uint32_t unplaced =
        builder.Layout("UnplacedState", GAME_LIBRARY,
                       {
                           Primitive("DeckIndex", PrimitiveType::INT32),
                           Reference("DiceColor", BinaryType::CLASS, COLOR_CLASS),
                           Primitive("DiceValue", PrimitiveType::INT32),
                       });
    const uint32_t color =
        builder.Layout(COLOR_CLASS, GAME_LIBRARY, {Primitive("value__", PrimitiveType::INT32)});
    // Each die gets a box of its own, even when two have the same colour, and the box is marked as
    // a value type.
    const auto colorValue = [&](Enums::DiceColor dice) {
        const auto number = static_cast<int32_t>(dice);
        return nrbf::Value::Object(builder.Class(color, {nrbf::Value::Int32(number)}, true));
    };

    std::vector<uint32_t> boardItems;
    for (const BoardState& state : data.State) {
        // A braced list is evaluated from left to right, so the key's object is added before the
        // colour's box, and the record itself after both. This keeps the object order the same on
        // every platform.
        boardItems.push_back(
            builder.Class(board, {
                                     nrbf::Value::Object(builder.String(state.Key)),
                                     nrbf::Value::Boolean(state.HasDice),
                                     colorValue(state.DiceColor),
                                     nrbf::Value::Int32(state.DiceValue),
                                 }));
    }
    std::vector<uint32_t> unplacedItems;
    for (const UnplacedState& state : data.Unplaced) {
        unplacedItems.push_back(builder.Class(unplaced, {
                                                            nrbf::Value::Int32(state.DeckIndex),
                                                            colorValue(state.DiceColor),
                                                            nrbf::Value::Int32(state.DiceValue),
                                                        }));
    }
    const uint32_t stateList = builder.List(boardList, "BoardState", std::move(boardItems));
    const uint32_t deckList = builder.List(unplacedList, "UnplacedState", std::move(unplacedItems));
    const uint32_t root = builder.Class(session, {
                                                     nrbf::Value::Int32(data.Score),
                                                     nrbf::Value::Int32(data.Rerolls),
                                                     nrbf::Value::Object(stateList),
                                                     nrbf::Value::Object(deckList),
                                                 });
    return nrbf::WriteStream(builder.Finish(root));
}

// A session that decodes may still hold impossible values; ValidateSessionData is the separate
// check for those.
DecodeResult<SessionData> DecodeSessionData(std::span<const uint8_t> bytes) {
    return Decode<SessionData>(
        bytes, "SessionData",
        [](Fields& fields, const nrbf::Object& root, const std::string& path, SessionData& out) {
            return fields.Int32(root, "Score", path, out.Score) &&
                   fields.Int32(root, "Rerolls", path, out.Rerolls) &&
                   fields.List(root, "State", path, "BoardState", out.State, ReadBoardState) &&
                   fields.List(root, "Unplaced", path, "UnplacedState", out.Unplaced,
                               ReadUnplacedState);
        });
}

// Returns the first problem found, or an empty text when the session can be played on. The score
// is checked first because the limits for rerolls, countdown dice and deck slots are all worked
// out from it.
std::string ValidateSessionData(const SessionData& data) {
    if (data.Score <= 0) {
        return "score " + std::to_string(data.Score) + ": a stored game always has points";
    }
    if (data.Score > MAX_STORED_SCORE) {
        return "score " + std::to_string(data.Score) + " leaves no room for the next clear";
    }
    // Every reroll beyond the first ones is won by a clear worth several points.
    if (data.Rerolls < 0 || data.Rerolls > Const::REROLL_REWARD + data.Score) {
        return std::to_string(data.Rerolls) + " rerolls at score " + std::to_string(data.Score);
    }
    // A countdown die starts at the score's base plus 1 to 3 and only ever counts down, bursting
    // at 0; the score never falls.
    const int maxCountdown = Rules::CountdownBase(data.Score) + 3;
    // Judges one die that is really there and returns an empty text if it is fine. The colour must
    // be known, must not be NONE, and only a countdown die has its value checked; the values of
    // other colours are not limited.
    const auto face = [&](Enums::DiceColor color, int32_t value) -> std::string {
        if (!IsDiceColor(color)) {
            return "colour " + std::to_string(static_cast<int32_t>(color)) +
                   " is not a dice colour";
        }
        if (color == Enums::DiceColor::NONE) {
            return "a die without a colour";
        }
        if (color == Enums::DiceColor::COUNTDOWN && (value < 1 || value > maxCountdown)) {
            return "countdown " + std::to_string(value) + " outside 1 to " +
                   std::to_string(maxCountdown) + " at score " + std::to_string(data.Score);
        }
        return {};
    };
    constexpr std::size_t SPACES = Const::BOARD_SIZE * Const::BOARD_SIZE;
    // Exactly one record for each space, together with the refusal of repeated keys below, means
    // that every space of the board is covered, though the records may come in any order.
    if (data.State.size() != SPACES) {
        return std::to_string(data.State.size()) + " board records, not " + std::to_string(SPACES);
    }
    std::array<bool, SPACES> keySeen{};
    for (std::size_t i = 0; i < data.State.size(); ++i) {
        const BoardState& state = data.State[i];
        const std::string where = "board record " + std::to_string(i) + " " + Shown(state.Key);
        const auto key = BoardKey(state.Key);
        if (!key) {
            return where + ": not a key of the board";
        }
        // Numbers the spaces from 0, row after row: with a board of 4, "1-1" is 0, "2-3" is 4 + 3
        // - 1 = 6 and "4-4" is 15.
        bool& seen = keySeen[static_cast<std::size_t>((key->first - 1) * Const::BOARD_SIZE +
                                                      key->second - 1)];
        if (seen) {
            return where + ": the key is repeated";
        }
        seen = true;
        // This applies to empty spaces as well: their colour may be NONE but must still be a known
        // one. The stricter check by face counts only where HasDice is set.
        if (!IsDiceColor(state.DiceColor)) {
            return where + ": colour " + std::to_string(static_cast<int32_t>(state.DiceColor)) +
                   " is not a dice colour";
        }
        // An empty space's colour and value are never looked at.
        if (const std::string problem = face(state.DiceColor, state.DiceValue);
            state.HasDice && !problem.empty()) {
            return where + ": " + problem;
        }
    }
    if (data.Unplaced.size() > static_cast<std::size_t>(Const::MAX_DICE_COUNT)) {
        return std::to_string(data.Unplaced.size()) + " deck dice, more than " +
               std::to_string(Const::MAX_DICE_COUNT);
    }
    // The deck has as many slots as the score gives it; a die beyond them would rest off screen.
    const int slots = Rules::DeckSize(data.Score);
    // Indexed by deck slot, so Rules::DeckSize must not give more than MAX_DICE_COUNT.
    std::array<bool, Const::MAX_DICE_COUNT> slotSeen{};
    for (std::size_t i = 0; i < data.Unplaced.size(); ++i) {
        const UnplacedState& state = data.Unplaced[i];
        const std::string where = "deck die " + std::to_string(i);
        // Slots count from 0, so a deck of 3 takes 0 to 2. Gaps and any order are accepted, and so
        // is an empty deck. The check must come before the index is used below.
        if (state.DeckIndex < 0 || state.DeckIndex >= slots) {
            return where + ": slot " + std::to_string(state.DeckIndex) + " is not in the deck of " +
                   std::to_string(slots) + " at score " + std::to_string(data.Score);
        }
        if (slotSeen[static_cast<std::size_t>(state.DeckIndex)]) {
            return where + ": slot " + std::to_string(state.DeckIndex) + " is taken twice";
        }
        slotSeen[static_cast<std::size_t>(state.DeckIndex)] = true;
        // Every deck record is a real die, with no HasDice to excuse it, so NONE is always refused
        // here.
        if (const std::string problem = face(state.DiceColor, state.DiceValue); !problem.empty()) {
            return where + ": " + problem;
        }
    }
    return {};
}
