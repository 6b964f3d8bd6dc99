// A stand-in for the replayer in the API's tests: "rules=V seed=S score=N moves=M" is a game
// that replays, "illegal" one that does not.
#pragma once

#include <cstdio>

#include "server/Verifier.h"

namespace servertest {

class TestVerifier final : public server::RecordVerifier {
public:
    server::Verdict Verify(const std::string& bytes) const override {
        server::Verdict v;
        unsigned long long seed = 0;
        if (bytes == "illegal") {
            v.result = server::Verdict::Result::ILLEGAL;
            v.reason = "move 3 puts a die where it may not go";
        } else if (std::sscanf(bytes.c_str(), "rules=%d seed=%llu score=%d moves=%d",
                               &v.rulesVersion, &seed, &v.score, &v.moves) != 4) {
            v.result = server::Verdict::Result::MALFORMED;
            v.reason = "not a record";
        } else if (v.rulesVersion != 1) {
            v.result = server::Verdict::Result::UNKNOWN_RULES;
            v.reason = "version " + std::to_string(v.rulesVersion);
        } else {
            v.result = server::Verdict::Result::OK;
            v.seed = seed;
        }
        return v;
    }
};

}  // namespace servertest
