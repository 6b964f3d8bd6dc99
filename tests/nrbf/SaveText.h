// The member-by-member text of the save records that the C# peer prints too (one
// "Path.Member=value" line each), the peer's block format, and the committed fixtures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/SaveData.h"
#include "persistence/SessionData.h"

namespace savetext {

// UTF-8 bytes outside printable ASCII as \xHH, as the peer prints them.
inline std::string Quote(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\') {
            quoted += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            quoted += escaped;
        }
    }
    return quoted + "\"";
}

inline std::string Bool(bool flag) {
    return flag ? "true" : "false";
}

inline std::vector<std::string> Lines(const SaveData& data) {
    return {
        "SaveData.HighScore=" + std::to_string(data.HighScore),
        "SaveData.SoundMuted=" + Bool(data.SoundMuted),
        "SaveData.MusicMuted=" + Bool(data.MusicMuted),
        "SaveData.DisableHaptics=" + Bool(data.DisableHaptics),
        "SaveData.DisableScreenshake=" + Bool(data.DisableScreenshake),
        "SaveData.Colorblind=" + Bool(data.Colorblind),
    };
}

inline std::vector<std::string> Lines(const SessionData& data) {
    std::vector<std::string> lines = {
        "SessionData.Score=" + std::to_string(data.Score),
        "SessionData.Rerolls=" + std::to_string(data.Rerolls),
        "SessionData.State.Count=" + std::to_string(data.State.size()),
    };
    for (std::size_t i = 0; i < data.State.size(); ++i) {
        const std::string path = "SessionData.State[" + std::to_string(i) + "]";
        const BoardState& item = data.State[i];
        lines.push_back(path + ".Key=" + Quote(item.Key));
        lines.push_back(path + ".HasDice=" + Bool(item.HasDice));
        lines.push_back(path + ".DiceColor=" + std::to_string(static_cast<int>(item.DiceColor)));
        lines.push_back(path + ".DiceValue=" + std::to_string(item.DiceValue));
    }
    lines.push_back("SessionData.Unplaced.Count=" + std::to_string(data.Unplaced.size()));
    for (std::size_t i = 0; i < data.Unplaced.size(); ++i) {
        const std::string path = "SessionData.Unplaced[" + std::to_string(i) + "]";
        const UnplacedState& item = data.Unplaced[i];
        lines.push_back(path + ".DeckIndex=" + std::to_string(item.DeckIndex));
        lines.push_back(path + ".DiceColor=" + std::to_string(static_cast<int>(item.DiceColor)));
        lines.push_back(path + ".DiceValue=" + std::to_string(item.DiceValue));
    }
    return lines;
}

// One "file NAME KIND USE" ... "end" block.
struct Block {
    std::string File;
    std::string Kind;  // "save" or "session"
    std::string Use;   // "exact", "read" or "refused" (fixtures), "read" (peer output)
    std::vector<std::string> Lines;
};

inline std::vector<Block> ParseBlocks(const std::string& text) {
    std::vector<Block> blocks;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.rfind("file ", 0) == 0) {
            Block block;
            std::istringstream head(line.substr(5));
            head >> block.File >> block.Kind >> block.Use;
            blocks.push_back(block);
        } else if (line != "end" && !blocks.empty()) {
            blocks.back().Lines.push_back(line);
        }
    }
    return blocks;
}

// The values the game must see for what the peer was given: the game has no null, so a null
// list reads as an empty one and a null key as an empty key.
inline std::vector<std::string> AsTheGameReadsIt(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        const std::string suffix = ".Key=null";
        if (line == "SessionData.State=null" || line == "SessionData.Unplaced=null") {
            line = line.substr(0, line.size() - 5) + ".Count=0";
        } else if (line.size() > suffix.size() &&
                   line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
            line = line.substr(0, line.size() - 4) + "\"\"";
        }
    }
    return lines;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

inline std::string FixturePath(const std::string& name) {
    return std::string(OZRITH_TEST_SOURCE_DIR) + "/nrbf/fixtures/" + name;
}

}  // namespace savetext
