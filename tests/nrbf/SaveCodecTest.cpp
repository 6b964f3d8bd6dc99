// The save records to and from bytes: nothing is lost on the way round, members are found by
// name in any order, a member of the wrong kind or a class or library named otherwise refuses the
// file by path, and a session the game cannot resume is named as such.
#include "persistence/SaveCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "nrbf/SaveText.h"
#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"

namespace {

namespace nrbf = platform::nrbf;
using Enums::DiceColor;

// The session the validation cases start from, so it has to be valid as it stands. Record x-y sits
// at index (x - 1) * 4 + (y - 1), which puts "2-3" at State[6]. A space has a die when x + y is
// even: State[0] and State[2] hold dice, State[1] and State[6] are empty. The cases below rely on
// these positions and on deck slots 0, 2 and 5 being taken.
SessionData ValidSession() {
    SessionData session;
    session.Score = 80;  // six deck slots, countdown dice up to 5
    session.Rerolls = 2;
    for (int x = 1; x <= 4; ++x) {
        for (int y = 1; y <= 4; ++y) {
            const bool hasDice = (x + y) % 2 == 0;
            session.State.push_back({std::to_string(x) + "-" + std::to_string(y), hasDice,
                                     hasDice ? DiceColor::GREEN : DiceColor::NONE,
                                     hasDice ? 4 : 0});
        }
    }
    session.Unplaced = {
        {0, DiceColor::RED, 1}, {2, DiceColor::WILDCARD, 7}, {5, DiceColor::BLUE, 9}};
    return session;
}

TEST(SaveCodecTest, EveryValueSurvivesTheRoundTrip) {
    // The flags alternate and the last two saves are opposites, so a flag read back into its
    // neighbour's place, or left at a default, shows up in one of them.
    for (const SaveData& save : {SaveData{}, SaveData{INT_MAX, true, false, true, false, true},
                                 SaveData{INT_MIN, false, true, false, true, false}}) {
        const DecodeResult<SaveData> read = DecodeSaveData(EncodeSaveData(save));
        ASSERT_TRUE(read.Ok()) << read.Error;
        EXPECT_EQ(*read.Value, save);
    }
    // Values the game could not resume, such as score INT_MAX or an empty key, still have to come
    // through whole: the codec carries them, and ValidateSessionData is what turns them down.
    SessionData odd = ValidSession();
    odd.Score = INT_MAX;
    odd.Rerolls = INT_MIN;
    odd.State[0] = {"", true, static_cast<DiceColor>(-3), INT_MIN};
    odd.State[1] = {"", false, static_cast<DiceColor>(77), 0};
    odd.State[2] = {"\xc3\xa9-\xf0\x9f\x98\x88", true, DiceColor::CLEAR_ALL, INT_MAX};
    // At 300 bytes the length no longer fits one prefix byte: 300 is 44 + 2 * 128, written ac 02.
    odd.State[3].Key = std::string(300, 'k');
    odd.Unplaced.push_back({-9, DiceColor::COUNTDOWN, 12});
    for (const SessionData& session : {SessionData{}, ValidSession(), odd}) {
        const DecodeResult<SessionData> read = DecodeSessionData(EncodeSessionData(session));
        ASSERT_TRUE(read.Ok()) << read.Error;
        EXPECT_EQ(*read.Value, session);
    }
}

// The formatter matches members by name, whatever order a stream lists them in; so does the game.
TEST(SaveCodecTest, MembersAreFoundByNameInAnyOrder) {
    const std::vector<uint8_t> original =
        savetext::ReadBytes(savetext::FixturePath("session_full.dat"));
    nrbf::ReadResult stream = nrbf::ReadStream(original);
    ASSERT_TRUE(stream.Ok()) << stream.Error;
    nrbf::Graph& graph = stream.Content;
    // Values[i] belongs to Members[i], so both lists have to be turned round or values would land
    // under the wrong names. Layouts get a loop of their own because several objects may share
    // one; reversing them through the objects would turn a shared layout round twice.
    for (nrbf::ClassLayout& layout : graph.Layouts) {
        std::reverse(layout.Members.begin(), layout.Members.end());
    }
    for (nrbf::Object& object : graph.Objects) {
        // Arrays are left alone: their Values are items, and the order of those is part of the
        // content.
        if (object.ObjectKind == nrbf::Object::Kind::CLASS) {
            std::reverse(object.Values.begin(), object.Values.end());
        }
    }
    const std::vector<uint8_t> reordered = nrbf::WriteStream(graph);
    // Makes sure the reversal reached the bytes; with an unchanged stream the comparison below
    // would prove nothing.
    ASSERT_NE(reordered, original);
    const DecodeResult<SessionData> expected = DecodeSessionData(original);
    const DecodeResult<SessionData> read = DecodeSessionData(reordered);
    ASSERT_TRUE(read.Ok()) << read.Error;
    EXPECT_EQ(*read.Value, *expected.Value);
}

// Changes a graph the formatter wrote into one no game build writes.
struct Tamper {
    // One edit to a graph read from File. AsSession picks the decoder, which in one case is
    // deliberately the wrong one for the file, and Error is the complete message, path included.
    const char* What;
    const char* File;
    bool AsSession;
    std::function<void(nrbf::Graph&)> Change;
    const char* Error;
};

// Gives the first class object, in graph order, whose class name starts with className. A prefix
// is enough for long names: "System.Collections" finds a generic list, and of the lists in a
// session the first is the one under State, as the expected paths show. The reference points into
// graph.Objects and lasts only until that vector grows.
nrbf::Object& FirstOf(nrbf::Graph& graph, const std::string& className) {
    for (nrbf::Object& object : graph.Objects) {
        if (object.ObjectKind == nrbf::Object::Kind::CLASS &&
            graph.LayoutOf(object).Name.find(className) == 0) {
            return object;
        }
    }
    throw std::logic_error("no " + className);
}

std::size_t MemberIndex(const nrbf::Graph& graph, const nrbf::Object& object,
                        const std::string& name) {
    const auto& members = graph.LayoutOf(object).Members;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].Name == name) {
            return i;
        }
    }
    throw std::logic_error("no member " + name);
}

// Reaches the value in one object, whereas InfoOf below reaches the declaration in the layout,
// which holds for all objects that share it. Changing Key here alters one board record; changing
// it through InfoOf alters the name or type for the other records of that layout too.
nrbf::Value& MemberOf(nrbf::Graph& graph, const std::string& className, const std::string& name) {
    nrbf::Object& object = FirstOf(graph, className);
    return object.Values[MemberIndex(graph, object, name)];
}

nrbf::Member& InfoOf(nrbf::Graph& graph, const std::string& className, const std::string& name) {
    nrbf::Object& object = FirstOf(graph, className);
    return graph.Layouts[object.Layout].Members[MemberIndex(graph, object, name)];
}

TEST(SaveCodecTest, WrongOrMissingMembersAreRefusedByPath) {
    // The expected path shows where decoding stopped: State[0] is the first board record, ._items
    // the array inside the list. A class name can be wrong in two places, in the declaration of
    // the member or array that holds an object and in the layout of the object itself, and the
    // message tells them apart: "is declared as" for the first, "is a" for the second.
    const Tamper cases[] = {
        {"misspelt member", "save_changed.dat", false,
         [](nrbf::Graph& g) { InfoOf(g, "SaveData", "Colorblind").Name = "ColorBlind"; },
         "SaveData: has no member Colorblind"},
        {"flag for a number", "save_changed.dat", false,
         [](nrbf::Graph& g) {
             InfoOf(g, "SaveData", "HighScore").Type.Primitive = nrbf::PrimitiveType::BOOLEAN;
         },
         "SaveData.HighScore: is not an Int32"},
        {"number for a flag", "save_changed.dat", false,
         [](nrbf::Graph& g) {
             InfoOf(g, "SaveData", "SoundMuted").Type.Primitive = nrbf::PrimitiveType::INT32;
         },
         "SaveData.SoundMuted: is not a Boolean"},
        {"save read as session", "save_default.dat", true, [](nrbf::Graph&) {},
         "SessionData: is a \"SaveData\", not a \"SessionData\""},
        {"list is a string", "session_short.dat", true,
         [](nrbf::Graph& g) {
             MemberOf(g, "SessionData", "State") = MemberOf(g, "BoardState", "Key");
         },
         "SessionData.State: is not a class object"},
        {"items missing", "session_short.dat", true,
         [](nrbf::Graph& g) { MemberOf(g, "System.Collections", "_items") = nrbf::Value::Null(); },
         "SessionData.State._items: is not an array"},
        {"size beyond the slots", "session_short.dat", true,
         [](nrbf::Graph& g) { MemberOf(g, "System.Collections", "_size") = nrbf::Value::Int32(5); },
         "SessionData.State: _size 5 with 4 slots"},
        {"negative size", "session_short.dat", true,
         [](nrbf::Graph& g) {
             // The array has 4 slots, of which session_short.dat uses 2. A size below 0 is refused
             // in the same words as one above 4.
             MemberOf(g, "System.Collections", "_size") = nrbf::Value::Int32(-1);
         },
         "SessionData.State: _size -1 with 4 slots"},
        {"too many items", "session_short.dat", true,
         [](nrbf::Graph& g) {
             nrbf::Value& items = MemberOf(g, "System.Collections", "_items");
             // AsObject gives the index of the array in graph.Objects. Array and _size have to
             // grow together: with _size alone at 5000 the refusal would be about the 4 slots. The
             // limit is applied before the items are decoded, or a null item would be reported
             // first.
             g.Objects[items.AsObject()].Values.resize(5000, nrbf::Value::Null());
             MemberOf(g, "System.Collections", "_size") = nrbf::Value::Int32(5000);
         },
         "SessionData.State: 5000 items, more than the 1024 read"},
        {"null colour", "session_short.dat", true,
         [](nrbf::Graph& g) { MemberOf(g, "BoardState", "DiceColor") = nrbf::Value::Null(); },
         "SessionData.State[0].DiceColor: is null"},
        {"key is a colour", "session_short.dat", true,
         [](nrbf::Graph& g) {
             // An enum value is an object of its own with a value__ member, so Key now refers to a
             // class object where a string is expected.
             MemberOf(g, "BoardState", "Key") = MemberOf(g, "BoardState", "DiceColor");
         },
         "SessionData.State[0].Key: is not a string"},
        {"enum without value__", "session_short.dat", true,
         [](nrbf::Graph& g) { InfoOf(g, "Enums+DiceColor", "value__").Name = "value"; },
         "SessionData.State[0].DiceColor: has no member value__"},
        // The names the game's own classes are recorded under, as the runtime checks them.
        {"settings from another library", "save_changed.dat", false,
         [](nrbf::Graph& g) { g.Libraries[0] = "Ozrith.Game, Version=2.1.0.0"; },
         "SaveData: is from library \"Ozrith.Game, Version=2.1.0.0\""},
        {"settings class renamed", "save_changed.dat", false,
         [](nrbf::Graph& g) { g.Layouts[0].Name = "Settings"; },
         "SaveData: is a \"Settings\", not a \"SaveData\""},
        {"root class renamed", "session_short.dat", true,
         [](nrbf::Graph& g) { g.Layouts[FirstOf(g, "SessionData").Layout].Name = "Game.Session"; },
         "SessionData: is a \"Game.Session\", not a \"SessionData\""},
        {"session from another library", "session_short.dat", true,
         [](nrbf::Graph& g) { g.Libraries[0] = "Assembly-CSharp, Version=1.0.0.0"; },
         "SessionData: is from library \"Assembly-CSharp, Version=1.0.0.0\""},
        {"list of another class", "session_short.dat", true,
         [](nrbf::Graph& g) {
             g.Layouts[FirstOf(g, "System.Collections").Layout].Name =
                 "System.Collections.Generic.List`1[[System.Object]]";
         },
         "SessionData.State: is a \"System.Collections.Generic.List`1[[System.Object]]\", not a "
         "\"System.Collections.Generic.List`1[[BoardState, Assembly-CSharp, Version=0.0.0.0, "
         "Culture=neutral, PublicKeyToken=null]]\""},
        {"list declared otherwise", "session_short.dat", true,
         [](nrbf::Graph& g) { InfoOf(g, "SessionData", "State").Type.ClassName = "Board"; },
         "SessionData.State: is declared as system class \"Board\", not system class "
         "\"System.Collections.Generic.List`1[[BoardState, Assembly-CSharp, Version=0.0.0.0, "
         "Culture=neutral, PublicKeyToken=null]]\""},
        {"items of another class", "session_short.dat", true,
         [](nrbf::Graph& g) {
             nrbf::Value& items = MemberOf(g, "System.Collections", "_items");
             // An array carries its item type itself, not in a layout. The records in it keep
             // their own class name, the opposite of the next case, where the records are renamed
             // and the array still declares BoardState.
             g.Objects[items.AsObject()].ItemType.ClassName = "Tile";
         },
         "SessionData.State._items: is declared as class \"Tile\", not class \"BoardState\""},
        {"item class renamed", "session_short.dat", true,
         [](nrbf::Graph& g) { g.Layouts[FirstOf(g, "BoardState").Layout].Name = "Tile"; },
         "SessionData.State[0]: is a \"Tile\", not a \"BoardState\""},
        {"enum renamed", "session_short.dat", true,
         [](nrbf::Graph& g) { g.Layouts[FirstOf(g, "Enums+DiceColor").Layout].Name = "Hue"; },
         "SessionData.State[0].DiceColor: is a \"Hue\", not a \"Enums+DiceColor\""},
        {"enum declared otherwise", "session_short.dat", true,
         [](nrbf::Graph& g) { InfoOf(g, "BoardState", "DiceColor").Type.ClassName = "Hue"; },
         "SessionData.State[0].DiceColor: is declared as class \"Hue\", not class "
         "\"Enums+DiceColor\""},
        {"key declared as a class", "session_short.dat", true,
         [](nrbf::Graph& g) {
             nrbf::TypeInfo& key = InfoOf(g, "BoardState", "Key").Type;
             // The value is still a string and the class is named System.String, yet the member is
             // refused because its declaration does not use the string kind. A system class
             // belongs to no library, hence NO_LIBRARY.
             key = {nrbf::BinaryType::SYSTEM_CLASS, nrbf::PrimitiveType::INT32, "System.String",
                    nrbf::NO_LIBRARY};
         },
         "SessionData.State[0].Key: is declared as system class \"System.String\", not a string"},
    };
    for (const Tamper& tamper : cases) {
        SCOPED_TRACE(tamper.What);
        // The file is read anew for each case, so no edit carries over to the next.
        nrbf::ReadResult stream =
            nrbf::ReadStream(savetext::ReadBytes(savetext::FixturePath(tamper.File)));
        ASSERT_TRUE(stream.Ok()) << stream.Error;
        tamper.Change(stream.Content);
        // Writing the graph out and decoding the bytes takes the edit along the same way as a real
        // file. An edit therefore has to leave a stream the reader itself still accepts; otherwise
        // the error would name a fault of the stream and not the path.
        const std::vector<uint8_t> bytes = nrbf::WriteStream(stream.Content);
        const std::string error =
            tamper.AsSession ? DecodeSessionData(bytes).Error : DecodeSaveData(bytes).Error;
        EXPECT_EQ(error, tamper.Error);
    }
}

TEST(SaveCodecTest, ValidationNamesWhatTheGameCannotResume) {
    struct Case {
        const char* What;
        std::function<void(SessionData&)> Change;
        const char* Error;  // empty: the game can resume it
    };
    // State[6] is an empty space, so the cases on it show that a colour outside the enumeration is
    // refused even without a die, while an empty space may well say RED. The order of keys is
    // free: swapping the first and last record is accepted, but "1-3" at index 9 repeats State[2].
    // Bytes that cannot be printed appear in the message as hex, a newline as \x0a.
    const Case cases[] = {
        {"as the game writes it", [](SessionData&) {}, ""},
        {"pips outside 1 to 9 are kept",
         [](SessionData& s) {
             // These are GREEN and RED dice; the range that depends on the score is for COUNTDOWN
             // dice.
             s.State[0].DiceValue = 0;
             s.State[2].DiceValue = 12;
             s.Unplaced[0].DiceValue = -4;
         },
         ""},
        {"keys out of order", [](SessionData& s) { std::swap(s.State[0], s.State[15]); }, ""},
        {"no deck", [](SessionData& s) { s.Unplaced.clear(); }, ""},
        {"highest score", [](SessionData& s) { s.Score = MAX_STORED_SCORE; }, ""},
        {"countdown dice at the ends of their range",
         [](SessionData& s) {
             // At this score the range ends at 80 / 40 + 3 = 5. The board die takes the low end
             // and the deck die the high one, so both limits are shown to be allowed.
             s.State[0] = {"1-1", true, DiceColor::COUNTDOWN, 1};
             s.Unplaced[0] = {0, DiceColor::COUNTDOWN, 80 / 40 + 3};
         },
         ""},
        {"an empty space keeps whatever colour it says",
         [](SessionData& s) {
             s.State[1] = {"1-2", false, DiceColor::RED, 0};
         },
         ""},
        {"score 0", [](SessionData& s) { s.Score = 0; },
         "score 0: a stored game always has points"},
        {"negative score", [](SessionData& s) { s.Score = -1; },
         "score -1: a stored game always has points"},
        {"score at the top of int", [](SessionData& s) { s.Score = INT_MAX; },
         "score 2147483647 leaves no room for the next clear"},
        {"negative rerolls", [](SessionData& s) { s.Rerolls = -2; }, "-2 rerolls at score 80"},
        {"more rerolls than any game wins", [](SessionData& s) { s.Rerolls = INT_MAX; },
         "2147483647 rerolls at score 80"},
        {"board die without a colour",
         [](SessionData& s) {
             s.State[0] = {"1-1", true, DiceColor::NONE, 3};
         },
         "board record 0 \"1-1\": a die without a colour"},
        {"deck die without a colour",
         [](SessionData& s) { s.Unplaced[1].DiceColor = DiceColor::NONE; },
         "deck die 1: a die without a colour"},
        {"countdown at INT_MIN",
         [](SessionData& s) {
             s.State[0] = {"1-1", true, DiceColor::COUNTDOWN, INT_MIN};
         },
         "board record 0 \"1-1\": countdown -2147483648 outside 1 to 5 at score 80"},
        {"countdown at 0",
         [](SessionData& s) {
             s.Unplaced[0] = {0, DiceColor::COUNTDOWN, 0};
         },
         "deck die 0: countdown 0 outside 1 to 5 at score 80"},
        {"countdown above what the score deals",
         [](SessionData& s) {
             s.Unplaced[0] = {0, DiceColor::COUNTDOWN, 6};
         },
         "deck die 0: countdown 6 outside 1 to 5 at score 80"},
        {"slot beyond the deck for the score",
         [](SessionData& s) {
             // At score 12 the deck has 3 slots, 0 to 2, so slot 5, allowed at 80, is refused. Die
             // 2 has slot 5 as well, but die 1 comes first and is the one reported.
             s.Score = 12;
             s.Unplaced[1].DeckIndex = 5;
         },
         "deck die 1: slot 5 is not in the deck of 3 at score 12"},
        {"15 records", [](SessionData& s) { s.State.pop_back(); }, "15 board records, not 16"},
        {"17 records", [](SessionData& s) { s.State.push_back(s.State[0]); },
         "17 board records, not 16"},
        {"off the board", [](SessionData& s) { s.State[4].Key = "0-1"; },
         "board record 4 \"0-1\": not a key of the board"},
        {"past the board", [](SessionData& s) { s.State[4].Key = "5-4"; },
         "board record 4 \"5-4\": not a key of the board"},
        {"longer key", [](SessionData& s) { s.State[4].Key = "1-1-1"; },
         "board record 4 \"1-1-1\": not a key of the board"},
        {"empty key", [](SessionData& s) { s.State[4].Key = ""; },
         "board record 4 \"\": not a key of the board"},
        {"unprintable key", [](SessionData& s) { s.State[4].Key = "\n\xff"; },
         "board record 4 \"\\x0a\\xff\": not a key of the board"},
        {"repeated key", [](SessionData& s) { s.State[9].Key = "1-3"; },
         "board record 9 \"1-3\": the key is repeated"},
        {"board colour past the enumeration",
         [](SessionData& s) { s.State[6].DiceColor = static_cast<DiceColor>(10); },
         "board record 6 \"2-3\": colour 10 is not a dice colour"},
        {"negative board colour",
         [](SessionData& s) { s.State[6].DiceColor = static_cast<DiceColor>(-1); },
         "board record 6 \"2-3\": colour -1 is not a dice colour"},
        {"seven deck dice",
         [](SessionData& s) {
             s.Unplaced.clear();
             for (int i = 0; i < 7; ++i) {
                 // The remainder keeps the slots within 0 to 5, so the seventh die takes slot 0
                 // again; the count is reported before that, and the message is about seven dice,
                 // not about a slot taken twice.
                 s.Unplaced.push_back({i % 6, DiceColor::RED, 1});
             }
         },
         "7 deck dice, more than 6"},
        {"slot 6", [](SessionData& s) { s.Unplaced[1].DeckIndex = 6; },
         "deck die 1: slot 6 is not in the deck of 6 at score 80"},
        {"slot -1", [](SessionData& s) { s.Unplaced[1].DeckIndex = -1; },
         "deck die 1: slot -1 is not in the deck of 6 at score 80"},
        {"slot twice", [](SessionData& s) { s.Unplaced[2].DeckIndex = 0; },
         "deck die 2: slot 0 is taken twice"},
        {"deck colour past the enumeration",
         [](SessionData& s) { s.Unplaced[0].DiceColor = static_cast<DiceColor>(42); },
         "deck die 0: colour 42 is not a dice colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SessionData session = ValidSession();
        c.Change(session);
        // The result is empty when the session can be resumed and the complete message otherwise;
        // the exact match also pins down which of several faults is reported.
        EXPECT_EQ(ValidateSessionData(session), c.Error);
    }
}

}  // namespace
