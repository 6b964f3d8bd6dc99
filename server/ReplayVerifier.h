// The verifier the service runs: the game's own pure replayer over the record.
#pragma once

#include "server/Verifier.h"

namespace server {

class ReplayVerifier final : public RecordVerifier {
public:
    Verdict Verify(const std::string& text) const override;
};

}  // namespace server
