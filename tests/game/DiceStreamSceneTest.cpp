// The dice's own stream in the real game scene: one seed and the same moves give the same dice
// however the frames fall, and the scene's record replays purely into the same game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Replay.h"
#include "support/GameSceneFixture.h"

namespace {

class DiceStreamSceneTest : public testsupport::GameSceneFixture {
protected:
    struct Played {
        Record record;
        std::vector<BoardState> board;
        std::vector<Rules::Face> deck;
        int score = 0;
        int rerolls = 0;
    };
    Played Snapshot() const {
        Played p{
            Game().GameRecord, Board::Instance->State(), {}, Game().Score, Deck::Instance->Rerolls};
        p.deck.resize(static_cast<size_t>(Rules::DeckSize(p.score)));
        for (const Dice* d : DicePooler::Instance->GetUnplaced()) {
            p.deck.at(static_cast<size_t>(d->DeckIndex)) = {d->Color, d->Value};
        }
        return p;
    }
};

TEST_F(DiceStreamSceneTest, TheSameSeedAndMovesGiveTheSameDiceAtAnyFramePacing) {
    // Straight in, the bot moving as soon as it may.
    LaunchToPlay(21);
    Run("autoplay 24\nuntil PLAY");
    const Played brisk = Snapshot();
    ASSERT_EQ(brisk.record.Seed, 21u);
    ASSERT_GE(brisk.record.Moves.size(), 24u);

    // A long look at the title first (its backdrop and the effects draw from the global
    // generator all the while), then a pause before every move.
    std::filesystem::remove(dir.File("session.dat"));
    Launch(21);
    Run("frames 397\ntap button:Play\nuntil PLAY");
    for (int i = 0; i < 24; ++i) {
        Run("frames " + std::to_string(7 + 13 * (i % 5)) + "\nautoplay 1\nuntil PLAY");
    }
    const Played slow = Snapshot();
    EXPECT_EQ(slow.record, brisk.record);
    EXPECT_EQ(slow.board, brisk.board);
    EXPECT_EQ(slow.deck, brisk.deck);
    EXPECT_EQ(slow.score, brisk.score);
    EXPECT_GT(slow.score, 0);

    // The record alone replays into the same game.
    const Replay::Result replay = Replay::Run(slow.record);
    EXPECT_EQ(replay.ending, Replay::Ending::IN_PLAY) << replay.why;
    EXPECT_EQ(replay.game.Board, slow.board);
    EXPECT_EQ(replay.game.Deck, slow.deck);
    EXPECT_EQ(replay.score, slow.score);
    EXPECT_EQ(replay.rerolls, slow.rerolls);
}

}  // namespace
