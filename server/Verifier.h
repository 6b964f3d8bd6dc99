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
        TOO_LARGE,      // more moves than any real game
    };
    Result result = Result::MALFORMED;
    int score = 0;
    int moves = 0;
    int rulesVersion = 0;
    uint64_t seed = 0;
    std::string reason;  // for the player, when not OK
};

class RecordVerifier {
public:
    virtual ~RecordVerifier() = default;
    // Safe on any bytes and from many threads at once.
    virtual Verdict Verify(const std::string& bytes) const = 0;
};

}  // namespace server
