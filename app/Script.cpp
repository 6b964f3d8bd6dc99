// Script parsing. The whole script is checked before anything runs, so a typo on the last line
// does not waste a long run.
#include "app/Script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "app/Signals.h"
#include "game/Enums.h"

namespace app {
namespace {

// Reads a script from a file or standard input and turns its text into a list of commands for the
// driver. ReadScriptText picks the source and ReadScriptStream collects the bytes within the size
// limits. ParseScript then takes the text line by line: it cuts the comment, splits the words and
// checks each verb's arguments. The first mistake ends parsing with an error that names the line,
// and no commands are handed over. Targets are checked only for their form here, as whether they
// exist depends on the running game.
constexpr int kMaxCount = 10'000'000;

// Quotes are dropped and only switch the meaning of blanks, so screenshot "my shot.png" gives two
// words. An empty pair of quotes gives no word.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // A script saved with Windows line ends keeps a '\r' on every line: it is space too.
        if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
            if (!word.empty()) {
                words.push_back(std::move(word));
                // A moved-from string has no promised content, so it is cleared before the next
                // word is gathered.
                word.clear();
            }
            continue;
        }
        word += c;
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

// A plain decimal number ("-1.5", "2", "3e-1"); no sign of plus, no hex, no spaces. (strtof,
// as not every standard library has the float from_chars.)
std::optional<float> Number(const std::string& s) {
    // The character check comes first because strtof alone would also take leading spaces, hex,
    // "inf" and "nan".
    if (s.empty() || s.find_first_not_of("0123456789.-eE") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // "1e" fails as strtof stops before the "e", and "1e99" fails as it overflows to infinity.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// Accepts whole numbers from 0 to kMaxCount with nothing before or after the digits: "12x" leaves
// the end short of the text, and a value too big for an int sets the error code. Callers that
// cannot use 0 check for it themselves.
std::optional<int> Count(const std::string& s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || v < 0 || v > kMaxCount) {
        return std::nullopt;
    }
    return v;
}

bool IsTarget(const std::string& s) {
    for (const char* prefix : {"deck:", "board:", "button:", "toggle:"}) {
        // Something must follow the colon, so a bare "deck:" is read as a coordinate and refused
        // there.
        if (s.starts_with(prefix) && s.size() > std::string_view(prefix).size()) {
            return true;
        }
    }
    return false;
}

// Reads one point at words[i...]; advances i. Returns an error text or empty.
std::string ReadPoint(const std::vector<std::string>& words, size_t& i, Point& p) {
    if (i >= words.size()) {
        return "a point is missing (X Y, or a target such as deck:0)";
    }
    if (IsTarget(words[i])) {
        p.target = words[i++];
        return {};
    }
    if (i + 1 >= words.size()) {
        return "a point needs X and Y";
    }
    const auto x = Number(words[i]);
    const auto y = Number(words[i + 1]);
    if (!x || !y) {
        return "\"" + words[i] + " " + words[i + 1] + "\" is not a point";
    }
    p.world = platform::Vec3{*x, *y, 0.0f};
    // The index moves past what was read, so drag can call this twice in a row: for "drag 1 2
    // board:2,3 20" it goes from 1 to 3 to 4, where the step count stands.
    i += 2;
    return {};
}

}  // namespace

bool ReadScriptStream(int fd, const std::string& name, std::string& text, std::string& error) {
    text.clear();
    size_t line = 1;
    // Kept outside the read loop, as a line may run across several chunks.
    size_t lineBytes = 0;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            // Asked to stop while waiting on standard input: the caller ends the run.
            if (errno == EINTR && Signals::StopRequested() == 0) {
                continue;
            }
            error = "cannot read script " + name + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0) {
            return true;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (chunk[i] == '\n') {
                ++line;
                lineBytes = 0;
            } else if (++lineBytes > MAX_SCRIPT_LINE) {
                error = "script " + name + ": line " + std::to_string(line) + " is longer than " +
                        std::to_string(MAX_SCRIPT_LINE) + " bytes";
                return false;
            }
        }
        // Checked before appending, so the text never grows past the limit.
        if (text.size() + static_cast<size_t>(n) > MAX_SCRIPT_BYTES) {
            error =
                "script " + name + " is larger than " + std::to_string(MAX_SCRIPT_BYTES) + " bytes";
            return false;
        }
        text.append(chunk, static_cast<size_t>(n));
    }
}

bool ReadScriptText(const std::string& path, std::string& text, std::string& error) {
    if (path == "-") {
        return ReadScriptStream(STDIN_FILENO, "from standard input", text, error);
    }
    // Looked at before opening: opening a pipe waits for a writer, and a device may never end.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot read script " + path + ": " + std::strerror(errno);
        return false;
    }
    const auto refuse = [&](const struct stat& s) {
        error = "cannot read script " + path + ": " +
                (S_ISDIR(s.st_mode)    ? "it is a folder"
                 : S_ISFIFO(s.st_mode) ? "it is a named pipe"
                                       : "it is not a regular file");
        return false;
    };
    if (!S_ISREG(st.st_mode)) {
        return refuse(st);
    }
    // O_NONBLOCK keeps the open from waiting if the name has become a pipe since the check, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read script " + path + ": " + std::strerror(errno);
        return false;
    }
    // Closes the descriptor on every way out below, the refusal included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Checked again on what was opened: the name may have been swapped in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return refuse(st);
    }
    return ReadScriptStream(fd, path, text, error);
}

ParsedScript ParseScript(const std::string& text) {
    ParsedScript out;
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so the numbers in messages match the
        // script as written.
        ++lineNumber;
        // Cut before the words are split, so a '#' inside quotes starts a comment as well.
        if (const size_t hash = raw.find('#'); hash != std::string::npos) {
            raw.resize(hash);
        }
        auto words = Split(raw);
        if (words.empty()) {
            continue;
        }
        auto error = [&](const std::string& message) {
            out.error = "line " + std::to_string(lineNumber) + ": " + message;
            // Commands from earlier lines are dropped, so a script with a mistake cannot run in
            // part.
            out.commands.clear();
            return out;
        };
        Command c;
        c.line = lineNumber;
        const std::string& verb = words[0];
        // Single-point commands take the rest of the line as one target, so a button label may
        // hold spaces: "tap button:How To Play".
        auto restAsTarget = [&]() {
            // "tap button:How To Play" comes as four words and is joined back into two. Drag does
            // not use this, since its second point follows the first, so there a label with spaces
            // needs quotes.
            if (words.size() > 2 && IsTarget(words[1])) {
                std::string joined = words[1];
                for (size_t k = 2; k < words.size(); ++k) {
                    joined += " " + words[k];
                }
                words.resize(2);
                words[1] = joined;
            }
        };
        size_t i = 1;
        if (verb == "frames") {
            c.kind = Command::Kind::FRAMES;
            const auto n = words.size() == 2 ? Count(words[1]) : std::nullopt;
            if (!n) {
                return error("frames wants one whole number");
            }
            c.count = *n;
        } else if (verb == "until") {
            c.kind = Command::Kind::UNTIL;
            if (words.size() < 2 || words.size() > 3) {
                return error("until wants STATE [MAX]");
            }
            // Checked now because a misspelt state would never be reached, and the wait would use
            // up all its frames before failing.
            if (!Enums::ParseState(words[1])) {
                return error("\"" + words[1] + "\" is not a game state");
            }
            c.text = words[1];
            // At the driver's 60 frames a second this is one minute of game time.
            c.count = 3600;
            if (words.size() == 3) {
                const auto n = Count(words[2]);
                if (!n) {
                    return error("until's MAX must be a whole number");
                }
                c.count = *n;
            }
        } else if (verb == "down" || verb == "move" || verb == "up" || verb == "tap") {
            c.kind = verb == "down"   ? Command::Kind::DOWN
                     : verb == "move" ? Command::Kind::MOVE
                     : verb == "up"   ? Command::Kind::UP
                                      : Command::Kind::TAP;
            restAsTarget();
            if (auto e = ReadPoint(words, i, c.a); !e.empty()) {
                return error(verb + ": " + e);
            }
            // Words left over mean a mistake: "tap 1 2 3" stops at index 3 of 4.
            if (i != words.size()) {
                return error(verb + " takes one point");
            }
        } else if (verb == "drag") {
            c.kind = Command::Kind::DRAG;
            c.count = 10;
            if (auto e = ReadPoint(words, i, c.a); !e.empty()) {
                return error("drag: " + e);
            }
            if (auto e = ReadPoint(words, i, c.b); !e.empty()) {
                return error("drag: " + e);
            }
            if (i + 1 == words.size()) {
                const auto n = Count(words[i]);
                // With 0 steps the drag would have no moves between its press and its release.
                if (!n || *n < 1) {
                    return error("drag's step count must be a whole number of at least 1");
                }
                c.count = *n;
            } else if (i != words.size()) {
                return error("drag takes two points and a step count");
            }
        } else if (verb == "dump" || verb == "quit") {
            c.kind = verb == "dump" ? Command::Kind::DUMP : Command::Kind::QUIT;
            if (words.size() != 1) {
                return error(verb + " takes nothing");
            }
        } else if (verb == "autoplay") {
            c.kind = Command::Kind::AUTOPLAY;
            // Marks that no number was given. Count never returns a negative, so it cannot be
            // mistaken for one from the script.
            c.count = -1;
            if (words.size() == 2) {
                const auto n = Count(words[1]);
                if (!n) {
                    return error("autoplay's N must be a whole number");
                }
                c.count = *n;
            } else if (words.size() > 2) {
                return error("autoplay takes at most one number");
            }
        } else if (verb == "screenshot") {
            c.kind = Command::Kind::SCREENSHOT;
            if (words.size() != 2) {
                return error("screenshot wants one FILE");
            }
            c.text = words[1];
        } else {
            return error("unknown command \"" + verb + "\"");
        }
        out.commands.push_back(std::move(c));
    }
    return out;
}

}  // namespace app
