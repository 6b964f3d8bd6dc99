// The ranking arithmetic both stores share: boards order rows by score, best first, then by the
// order the games arrived in; equal scores share the rank of the first of them.
#pragma once

#include <cstdint>
#include <vector>

#include "server/Store.h"

namespace server {

// Gives each row of a run of consecutive board rows its rank. `firstPosition` is the run's first
// row's place in the board's order (1-based) and `firstRank` that row's rank.
inline void AssignRanks(std::vector<BoardEntry>& run, int64_t firstPosition, int64_t firstRank) {
    for (size_t i = 0; i < run.size(); ++i) {
        if (i == 0) {
            run[i].rank = firstRank;
        } else if (run[i].score == run[i - 1].score) {
            run[i].rank = run[i - 1].rank;
        } else {
            run[i].rank = firstPosition + static_cast<int64_t>(i);
        }
    }
}

}  // namespace server
