// The rule every device keeps its textures by: a picture drawn smaller is drawn from a texture
// already made, a larger size retires the smaller ones it covers, and a scene's next visit makes
// what the last one held before its first frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/render/Assets.h"
#include "platform/render/TextureCache.h"

namespace {

using platform::TextureCache;
using platform::TextureRequest;

TextureRequest Sprite(uint32_t asset, int w, int h) {
    return {TextureRequest::Kind::Sprite, asset, w, h};
}

class TextureCacheTest : public ::testing::Test {
protected:
    int Draw(const TextureRequest& r, TextureRequest* drawn = nullptr) {
        return cache.Get(
            r, ++frame,
            [&](const TextureRequest& what) {
                made.push_back(what);
                return next++;
            },
            [](int, const TextureRequest&) { return size_t{4}; },
            [&](int h) { destroyed.insert(h); }, drawn);
    }
    TextureCache<int> cache;
    uint64_t frame = 0;
    int next = 1;
    std::vector<TextureRequest> made;
    std::set<int> destroyed;
};

TEST_F(TextureCacheTest, SmallerSizesAreDrawnFromTheTextureMadeAndGrowthRetiresThem) {
    const int large = Draw(Sprite(1, 200, 100));
    // Shrinking on either axis (a pulse, a shard turning edge-on), down to a quarter: no new one.
    for (const auto& [w, h] : {std::pair{200, 100}, {150, 90}, {60, 100}, {50, 25}}) {
        TextureRequest drawn;
        EXPECT_EQ(Draw(Sprite(1, w, h), &drawn), large) << w << "x" << h;
        EXPECT_EQ(drawn, Sprite(1, 200, 100));
    }
    EXPECT_EQ(made.size(), 1u);
    // Further down a texture of its own, and another picture or a text never shares.
    const int small = Draw(Sprite(1, 40, 20));
    EXPECT_NE(small, large);
    EXPECT_NE(Draw(Sprite(2, 100, 50)), large);
    EXPECT_NE(Draw({TextureRequest::Kind::Text, 1, 100, 50}), large);
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[1], Sprite(1, 40, 20)) << "the first size of a picture is made as asked";

    // Growing past every size made: made a step larger, and the sizes it covers go.
    const int larger = Draw(Sprite(1, 220, 100));
    EXPECT_EQ(made.back(), Sprite(1, 262, 119));
    EXPECT_EQ(destroyed, (std::set<int>{large}));
    EXPECT_EQ(Draw(Sprite(1, 200, 100)), larger);
    EXPECT_EQ(Draw(Sprite(1, 40, 20)), small) << "the smallest one that covers is drawn";
    EXPECT_EQ(cache.Memory().count, 4);
    EXPECT_EQ(cache.Made().onFrame.sprites, 4);
    EXPECT_EQ(cache.Made().onFrame.texts, 1);
    EXPECT_EQ(cache.Made().distinctSprites, 2);

    // A size made on a thread arrives after a larger one was made meanwhile: it goes at once.
    const auto none = [](int) {};
    const auto four = [](int, const TextureRequest&) { return size_t{4}; };
    cache.Add(Sprite(1, 230, 100), 99, frame, four, [&](int h) { destroyed.insert(h); });
    EXPECT_TRUE(destroyed.contains(99));
    EXPECT_EQ(cache.Memory().count, 4);
    EXPECT_EQ(Draw(Sprite(1, 230, 100)), larger);
    cache.Add(Sprite(3, 64, 64), 100, frame, four, none);
    EXPECT_EQ(Draw(Sprite(3, 64, 64)), 100) << "a picture nothing covers joins the cache";
}

// A popup's words pulse through many pixel sizes: a larger size of the same words in the same
// font draws the smaller ones down to half of it, and the line as it grows retires what it covers.
TEST_F(TextureCacheTest, ALineOfTextIsDrawnFromALargerSizeOfTheSameWords) {
    namespace TextCache = platform::TextCache;
    const uint32_t small = TextCache::Intern("CacheFont", 40, "Same Value");
    const uint32_t words = TextCache::Get(small).words;
    EXPECT_EQ(TextCache::Get(TextCache::Intern("CacheFont", 90, "Same Value")).words, words);
    EXPECT_NE(TextCache::Get(TextCache::Intern("CacheFont", 40, "Same Color")).words, words);
    EXPECT_NE(TextCache::Get(TextCache::Intern("OtherFont", 40, "Same Value")).words, words);
    EXPECT_NE(words, 0u);

    const auto line = [](uint32_t id, uint32_t of, int w, int h) {
        TextureRequest r{TextureRequest::Kind::Text, id, w, h};
        r.words = of;
        return r;
    };
    const int first = Draw(line(1, 7, 300, 60));
    const int grown = Draw(line(2, 7, 320, 64));
    EXPECT_NE(grown, first);
    EXPECT_TRUE(destroyed.contains(first)) << "the smaller size went as the line grew";
    struct Size {
        uint32_t id;
        int w, h;
    };
    for (const Size& s : {Size{1, 300, 60}, Size{3, 200, 40}, Size{4, 160, 32}}) {
        TextureRequest drawn;
        EXPECT_EQ(Draw(line(s.id, 7, s.w, s.h), &drawn), grown) << s.w;
        EXPECT_EQ(drawn, line(2, 7, 320, 64));
    }
    EXPECT_EQ(made.size(), 2u);
    // Below half its size, other words and a line that names no words each get their own.
    EXPECT_NE(Draw(line(5, 7, 150, 30)), grown);
    EXPECT_NE(Draw(line(6, 8, 300, 60)), grown);
    EXPECT_NE(Draw(line(7, 0, 300, 60)), grown);
    EXPECT_EQ(cache.Made().onFrame.texts, 5);
    EXPECT_EQ(cache.Made().onFrame.sprites, 0);
}

TEST_F(TextureCacheTest, ASceneVisitedAgainMakesWhatItHeldAheadOfItsFirstFrame) {
    const auto none = [](int) {};
    EXPECT_TRUE(cache.StartScene(1, 1080, 2340, none).empty()) << "nothing known the first time";
    Draw(Sprite(1, 100, 100));
    Draw(Sprite(1, 50, 50));  // drawn from the one above: nothing to remember
    Draw(Sprite(2, 64, 64));
    EXPECT_TRUE(cache.StartScene(2, 1080, 2340, none).empty());
    EXPECT_EQ(cache.Memory().count, 0) << "the first scene's textures went";
    Draw(Sprite(3, 64, 64));

    const std::vector<TextureRequest> plan = cache.StartScene(1, 1080, 2340, none);
    EXPECT_EQ(std::set(plan.begin(), plan.end(),
                       [](const auto& a, const auto& b) { return a.asset < b.asset; })
                  .size(),
              2u);
    ASSERT_EQ(plan.size(), 2u);
    for (const TextureRequest& r : plan) {
        cache.Prepare(
            r, frame, [&](const TextureRequest&) { return next++; },
            [](int, const TextureRequest&) { return size_t{4}; }, none);
    }
    const int before = static_cast<int>(made.size());
    Draw(Sprite(1, 90, 90));
    Draw(Sprite(2, 64, 64));
    EXPECT_EQ(static_cast<int>(made.size()), before) << "nothing made in play";
    EXPECT_EQ(cache.Made().ahead.sprites, 2);
    // Another layout size is another plan.
    EXPECT_TRUE(cache.StartScene(1, 1536, 2048, none).empty());
}

// An old score's line goes once it has been idle a while, even in a scene of few textures, and is
// not made ahead on the scene's next visit; a picture stays for the scene.
TEST_F(TextureCacheTest, IdleLinesOfTextGoAndAreNotMadeAheadAgain) {
    cache.StartScene(1, 100, 100, [](int) {});
    const TextureRequest oldScore{TextureRequest::Kind::Text, 7, 40, 20};
    const TextureRequest backdrop = Sprite(1, 100, 100);
    const TextureRequest die = Sprite(2, 50, 50);
    const int score = Draw(oldScore);
    Draw(backdrop);
    for (uint64_t i = 0;
         i <= TextureCache<int>::kIdleTextFrames + TextureCache<int>::kTextSweepFrames; ++i) {
        Draw(die);
        cache.Evict(frame, [&](int h) { destroyed.insert(h); });
    }
    EXPECT_TRUE(destroyed.contains(score));
    EXPECT_FALSE(cache.Has(oldScore));
    EXPECT_TRUE(cache.Has(backdrop)) << "an idle picture stays for the scene";
    EXPECT_EQ(cache.Memory().count, 2);
    cache.StartScene(2, 100, 100, [](int) {});
    auto plan = cache.StartScene(1, 100, 100, [](int) {});
    std::sort(plan.begin(), plan.end(),
              [](const auto& a, const auto& b) { return a.asset < b.asset; });
    EXPECT_EQ(plan, (std::vector<TextureRequest>{backdrop, die}));
}

}  // namespace

namespace {

// Textures let go wait for a picture that fits in one, within a bound in bytes that sends the
// oldest first; each is handed out once, and a scene's load lets every one go.
TEST(ReleasedTexturesTest, ATextureLetGoIsHandedOutOnceForAPictureThatFitsWithinTheBound) {
    platform::ReleasedTextures<int> released;
    std::vector<int> destroyed;
    const auto destroy = [&](int texture) { destroyed.push_back(texture); };
    released.SetLimit(size_t{4} * 100 * 100 * 3);  // three textures of 100 x 100
    released.Give(1, 100, 100, destroy);
    released.Give(2, 100, 50, destroy);
    released.Give(3, 100, 100, destroy);
    EXPECT_EQ(released.Take(50, 99), 0) << "none holds it without wasting over half";
    EXPECT_EQ(released.Take(100, 100), 3) << "the latest of its size";
    EXPECT_EQ(released.Take(100, 100), 1);
    EXPECT_EQ(released.Take(100, 100), 0) << "each one once";
    EXPECT_TRUE(destroyed.empty());

    released.Give(4, 100, 100, destroy);
    released.Give(5, 100, 100, destroy);
    released.Give(6, 100, 100, destroy);  // over the bound: the oldest (2) goes
    EXPECT_EQ(destroyed, std::vector<int>{2});
    released.Give(7, 400, 400, destroy);  // larger than the whole bound: destroyed at once
    EXPECT_EQ(destroyed, (std::vector<int>{2, 7}));
    EXPECT_EQ(released.Memory().count, 3);
    EXPECT_EQ(released.Memory().bytes, size_t{4} * 100 * 100 * 3);
    released.Clear(destroy);
    EXPECT_EQ(destroyed, (std::vector<int>{2, 7, 4, 5, 6}));
    EXPECT_EQ(released.Memory().count, 0);
    EXPECT_EQ(released.Take(100, 100), 0);

    // A smaller picture takes the smallest that holds it, and learns its size.
    released.Give(8, 100, 100, destroy);
    released.Give(9, 120, 60, destroy);
    released.Give(10, 100, 50, destroy);
    struct Case {
        int width, height;
        int taken, takenWidth;
    };
    for (const Case& c : {Case{40, 40, 0, 0}, Case{90, 45, 10, 100}, Case{90, 55, 9, 120},
                          Case{90, 55, 0, 0}, Case{80, 70, 8, 100}}) {
        int w = 0, h = 0;
        EXPECT_EQ(released.Take(c.width, c.height, &w, &h), c.taken) << c.width << "x" << c.height;
        EXPECT_EQ(w, c.takenWidth) << c.width << "x" << c.height;
    }
    EXPECT_EQ(released.Memory().count, 0);
}

}  // namespace
