// Binds the service to the game's replayer.
#include "server/ReplayVerifier.h"

namespace server {

Verdict ReplayVerifier::Verify(const std::string&) const {
    return Verdict{.result = Verdict::Result::MALFORMED,
                   .score = 0,
                   .moves = 0,
                   .rulesVersion = 0,
                   .seed = 0,
                   .reason = "this build has no replayer yet"};
}

}  // namespace server
