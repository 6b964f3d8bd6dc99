// A leaderboard board that answers at once with rows of its own: the screen's layout without a
// games service behind it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/LeaderboardBoard.h"

namespace testsupport {

class FixedBoard final : public LeaderboardBoard {
public:
    FixedBoard(std::string name, std::vector<LeaderboardRow> rows)
        : _name(std::move(name)), _rows(std::move(rows)) {}
    std::string Name() const override { return _name; }
    std::string EmptyText() const override { return "Nothing yet"; }
    void Load(std::function<void(std::vector<LeaderboardRow>)> done) override { done(_rows); }

private:
    std::string _name;
    std::vector<LeaderboardRow> _rows;
};

}  // namespace testsupport
