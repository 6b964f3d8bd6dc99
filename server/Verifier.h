// What the service asks of a record before it stores a score: replay it with the game's own rules
// and say what it scored, or why it cannot count.
#pragma once

#include <cstdint>
#include <string>

namespace server {

struct Verdict final {
    enum class Result {
        OK,
        MALFORMED,      // the bytes are not a record
        UNKNOWN_RULES,  // a rules version this service does not have
        ILLEGAL,        // a move the rules do not allow
        NOT_OVER,       // every move was legal but the game had not ended
        TOO_LARGE,      // more moves than any real game
    };
    Result result = Result::MALFORMED;
    int score = 0;
    int moves = 0;
    int rulesVersion = 0;
    uint64_t seed = 0;
    std::string canonical;  // the record's one text, when OK: what is stored and identifies it
    std::string reason;     // for the player, when not OK
};

class RecordVerifier {
public:
    virtual ~RecordVerifier() = default;
    // Takes the record's text form. Safe on any text and from many threads at once.
    virtual Verdict Verify(const std::string& text) const = 0;
};

}  // namespace server
