// The shard and dust pools: an idle particle is handed out before a new one is made, the oldest
// idle one first, and the pool grows by exactly one when every particle is live.
#include <gtest/gtest.h>

#include <vector>

#include "platform/render/SpriteRenderer.h"
#include "presentation/DiceShardPooler.h"
#include "presentation/DustPooler.h"
#include "scenes/GameTemplates.h"
#include "support/PresentationView.h"

namespace {

using platform::GameObject;
using platform::Scene;

// Two adapter structs give the shard and dust pools the same static calls, so each typed test
// below runs once for either kind of particle. A pool is built on a bare object with its template
// assigned by hand, which leaves its list empty until the first Get. Get alone does not claim a
// particle; only Start, through the particle's own Init, makes it live. Tests that need several
// particles must therefore start each one before asking for the next.
struct ShardPool {
    using Pool = DiceShardPooler;
    static Pool* Make() {
        auto* pool = Scene::CreateGameObject("Pool")->AddComponent<Pool>();
        pool->ShardPrefab = Templates::DiceShard;
        return pool;
    }
    static DiceShard* Get(Pool& pool) { return pool.GetDiceShard(); }
    static std::vector<DiceShard*>& List(Pool& pool) { return pool.Shards; }
    static void Start(DiceShard* shard) { shard->Init({}, {}, platform::Color::White()); }
};

struct DustPool {
    using Pool = DustPooler;
    static Pool* Make() {
        auto* pool = Scene::CreateGameObject("Pool")->AddComponent<Pool>();
        pool->DustPrefab = Templates::Dust;
        return pool;
    }
    static Dust* Get(Pool& pool) { return pool.GetDustParticle(); }
    static std::vector<Dust*>& List(Pool& pool) { return pool.Particles; }
    static void Start(Dust* dust) { dust->Init({}, 2.0f); }
};

template <typename Kind>
class ParticlePoolTest : public testsupport::PresentationView {
protected:
    // The override hides the base SetUp, so it has to be called here by name.
    void SetUp() override {
        PresentationView::SetUp();
        pool = Kind::Make();
    }
    auto& List() { return Kind::List(*pool); }
    typename Kind::Pool* pool = nullptr;
};

using Kinds = ::testing::Types<ShardPool, DustPool>;
TYPED_TEST_SUITE(ParticlePoolTest, Kinds);

// The base class depends on Kind, so members are reached through this->; a bare pool or List()
// would not be looked up there.
TYPED_TEST(ParticlePoolTest, GrowsByOneOnlyWhenEveryParticleIsLive) {
    auto* first = TypeParam::Get(*this->pool);
    ASSERT_EQ(this->List().size(), 1u);
    EXPECT_EQ(this->List()[0], first);
    const GameObject& made = first->GetGameObject();
    EXPECT_FALSE(made.ActiveSelf()) << "handed out idle, for the caller to start";
    EXPECT_EQ(made.Parent(), nullptr);
    EXPECT_NE(made.GetComponent<platform::SpriteRenderer>(), nullptr) << "made from the template";

    EXPECT_EQ(TypeParam::Get(*this->pool), first) << "not started, so still free";
    EXPECT_EQ(this->List().size(), 1u);

    TypeParam::Start(first);
    auto* second = TypeParam::Get(*this->pool);
    EXPECT_NE(second, first);
    ASSERT_EQ(this->List().size(), 2u);
    EXPECT_EQ(this->List()[1], second);
}

TYPED_TEST(ParticlePoolTest, HandsOutTheOldestIdleParticle) {
    for (int i = 0; i < 4; ++i) {
        TypeParam::Start(TypeParam::Get(*this->pool));
    }
    ASSERT_EQ(this->List().size(), 4u);
    // Particles retire themselves in any order; the pool looks only at which are idle.
    this->List()[2]->GetGameObject().SetActive(false);
    // Index 2 was retired before index 1, so reuse in order of retirement would give 2 first. The
    // expected order is 1, then 2 once 1 is live again.
    this->List()[1]->GetGameObject().SetActive(false);
    EXPECT_EQ(TypeParam::Get(*this->pool), this->List()[1]);
    TypeParam::Start(this->List()[1]);
    EXPECT_EQ(TypeParam::Get(*this->pool), this->List()[2]);
    EXPECT_EQ(this->List().size(), 4u);
}

// Nothing here switches the particle off by hand: it has to go idle while the frames run. Had it
// stayed live, the second Get would have grown the list to 2.
TYPED_TEST(ParticlePoolTest, ReusesAParticleThatHasFadedOut) {
    auto* early = TypeParam::Get(*this->pool);
    TypeParam::Start(early);
    this->Frames(100);  // longer than any particle lives
    auto* later = TypeParam::Get(*this->pool);
    TypeParam::Start(later);
    EXPECT_EQ(later, early);
    EXPECT_EQ(this->List().size(), 1u);
}

}  // namespace
