// Binds the service to the game's record format and replayer: a score counts only when its
// record replays, move by move, to a game that ended.
#include "server/ReplayVerifier.h"

#include "game/Record.h"
#include "game/Replay.h"

namespace server {

// Turns a record's text into a verdict in stages: size, parse, then replay, with each failing
// stage setting a result and a reason and returning at once. Only a replay that ends in LOST
// reaches the score, move count and canonical text. Rules version and seed are set once the text
// parses, so a later rejection still carries them.
Verdict ReplayVerifier::Verify(const std::string& text) const {
    Verdict verdict;
    // Checked before parsing, so oversized text costs no parse.
    if (text.size() > Record::MAX_TEXT) {
        verdict.result = Verdict::Result::TOO_LARGE;
        verdict.reason = "longer than any real game";
        return verdict;
    }
    const RecordParse parse = ParseRecordText(text);
    if (!parse.record) {
        verdict.result = Verdict::Result::MALFORMED;
        verdict.reason = parse.error;
        return verdict;
    }
    const Record& record = *parse.record;
    verdict.rulesVersion = static_cast<int>(record.RulesVersion);
    verdict.seed = record.Seed;
    const Replay::Result replay = Replay::Run(record, false);
    switch (replay.ending) {
        case Replay::Ending::UNKNOWN_RULES:
            verdict.result = Verdict::Result::UNKNOWN_RULES;
            verdict.reason = replay.why;
            return verdict;
        case Replay::Ending::ILLEGAL_MOVE:
            verdict.result = Verdict::Result::ILLEGAL;
            // The message counts moves from one: an illegalMove of 4 reads as "move 5".
            verdict.reason =
                "move " + std::to_string(replay.illegalMove.value_or(0) + 1) + ": " + replay.why;
            return verdict;
        case Replay::Ending::IN_PLAY:
            verdict.result = Verdict::Result::NOT_OVER;
            verdict.reason = "the game goes on after its last move";
            return verdict;
        case Replay::Ending::LOST:
            break;
    }
    verdict.result = Verdict::Result::OK;
    verdict.score = replay.score;
    verdict.moves = static_cast<int>(replay.moves);
    // Written afresh from the parsed record, not copied from the input.
    verdict.canonical = record.ToText();
    return verdict;
}

}  // namespace server
