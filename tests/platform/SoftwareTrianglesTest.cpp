// Cutting triangles for SDL's software renderer: what fits is left alone, what does not is cut
// into pieces that fit, cover the same picture and map it the same way.
#include "platform/render/sdl/SoftwareTriangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::Vertex;
namespace ST = platform::SoftwareTriangles;

Vertex V(float x, float y, float u, float v) {
    return Vertex{x, y, 255, 255, 255, 255, u, v};
}

double Cross(const Vertex& a, const Vertex& b, const Vertex& c) {
    return (static_cast<double>(b.x) - a.x) * (c.y - a.y) -
           (static_cast<double>(b.y) - a.y) * (c.x - a.x);
}

ST::Target Screen(int textureWidth, int textureHeight) {
    return {.textureWidth = textureWidth,
            .textureHeight = textureHeight,
            .viewWidth = 2160.0f,
            .viewHeight = 4680.0f};
}

TEST(SoftwareTrianglesTest, ATriangleFitsWhenItsAreaTimesItsTexelsIsSmall) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vertex a, b, c;
        ST::Target target;
        bool fits;
    };
    const Case cases[] = {
        {"a die", V(0, 0, 0, 0), V(160, 0, 1, 0), V(160, 160, 1, 1), Screen(160, 160), true},
        {"half a full-screen background", V(0, 0, 0, 0), V(2160, 0, 1, 0), V(2160, 4680, 1, 1),
         Screen(2160, 4680), false},
        // The renderer itself went wrong from about 730 pixels a side at texel 1000.
        {"a 700-pixel piece at texel 1000", V(0, 0, 0.9f, 0), V(700, 0, 1, 0), V(700, 700, 1, 1),
         Screen(1000, 1000), false},
        {"a 300-pixel piece at texel 1000", V(0, 0, 0.9f, 0), V(300, 0, 1, 0), V(300, 300, 1, 1),
         Screen(1000, 1000), true},
        {"the same piece on a window at twice the scale", V(0, 0, 0.9f, 0), V(300, 0, 1, 0),
         V(300, 300, 1, 1),
         ST::Target{.textureWidth = 1000, .textureHeight = 1000, .pixelScale = 2.0f}, false},
        {"a corner that is not a number", V(0, 0, 0, 0), V(nan, 0, 1, 0), V(1, 1, 1, 1),
         Screen(16, 16), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ST::Fits(c.a, c.b, c.c, c.target), c.fits);
    }
}

TEST(SoftwareTrianglesTest, ABatchThatFitsIsLeftAsItIs) {
    const Vertex quad[] = {V(0, 0, 0, 1), V(100, 0, 1, 1), V(100, 100, 1, 0), V(0, 100, 0, 0)};
    const int indices[] = {0, 1, 2, 0, 2, 3};
    std::vector<Vertex> outV{V(1, 1, 1, 1)};
    std::vector<int> outI{7};
    EXPECT_FALSE(ST::Split(quad, indices, 6, Screen(100, 100), outV, outI));
    EXPECT_TRUE(outV.empty());
    EXPECT_TRUE(outI.empty());
}

// Checks every cut piece from index `from` on: it fits, it is not wholly off the screen, its
// texture coordinates are the source's affine map of its position; returns their doubled area.
template <typename U, typename W>
double CheckPieces(const std::vector<Vertex>& v, const std::vector<int>& indices, size_t from,
                   const ST::Target& target, U uOf, W vOf) {
    double area = 0.0;
    for (size_t t = from; t + 2 < indices.size(); t += 3) {
        const Vertex &a = v[indices[t]], &b = v[indices[t + 1]], &c = v[indices[t + 2]];
        EXPECT_TRUE(ST::Fits(a, b, c, target)) << "piece " << t / 3;
        EXPECT_FALSE(std::max({a.x, b.x, c.x}) < 0 || std::min({a.x, b.x, c.x}) > 2160 ||
                     std::max({a.y, b.y, c.y}) < 0 || std::min({a.y, b.y, c.y}) > 4680)
            << "piece " << t / 3 << " lies wholly off the screen";
        for (const Vertex* p : {&a, &b, &c}) {
            EXPECT_NEAR(p->u, uOf(*p), 1e-4f);
            EXPECT_NEAR(p->v, vOf(*p), 1e-4f);
        }
        area += std::fabs(Cross(a, b, c));
    }
    return area;
}

TEST(SoftwareTrianglesTest, BigTrianglesAreCutIntoPiecesThatFitAndMapThePictureTheSameWay) {
    // A small triangle that fits, then a full-screen background of 2160 x 4680 texels.
    const Vertex vertices[] = {V(10, 10, 0, 0), V(20, 10, 0.01f, 0), V(20, 20, 0.01f, 0.01f),
                               V(0, 0, 0, 0),   V(2160, 0, 1, 0),    V(2160, 4680, 1, 1),
                               V(0, 4680, 0, 1)};
    const int indices[] = {0, 1, 2, 3, 4, 5, 3, 5, 6};
    const ST::Target target = Screen(2160, 4680);
    std::vector<Vertex> outV;
    std::vector<int> outI;
    ASSERT_TRUE(ST::Split(vertices, indices, 9, target, outV, outI));
    // The triangle that fitted keeps its own corners, so the renderer sees the same indices.
    ASSERT_GT(outI.size(), 9u);
    EXPECT_EQ(std::vector<int>(outI.begin(), outI.begin() + 3), (std::vector<int>{0, 1, 2}));
    const double area = CheckPieces(
        outV, outI, 3, target, [](const Vertex& p) { return p.x / 2160.0f; },
        [](const Vertex& p) { return p.y / 4680.0f; });
    EXPECT_NEAR(area, 2.0 * 2160.0 * 4680.0, 1.0) << "the pieces cover the background exactly";
}

TEST(SoftwareTrianglesTest, APanelReachingFarOffTheScreenKeepsOnlyPiecesThatShow) {
    const Vertex panel[] = {V(-6000, -6000, 0, 0), V(20000, -6000, 1, 0), V(-6000, 20000, 0, 1)};
    const int indices[] = {0, 1, 2};
    const ST::Target target = Screen(8192, 8192);
    std::vector<Vertex> outV;
    std::vector<int> outI;
    ASSERT_TRUE(ST::Split(panel, indices, 3, target, outV, outI));
    EXPECT_LT(outI.size(), 3u * 20000u);
    const double area = CheckPieces(
        outV, outI, 0, target, [](const Vertex& p) { return (p.x + 6000.0f) / 26000.0f; },
        [](const Vertex& p) { return (p.y + 6000.0f) / 26000.0f; });
    // The panel covers the whole screen, so its pieces do too, and little more.
    EXPECT_GE(area, 2.0 * 2160.0 * 4680.0);
    EXPECT_LT(area, 2.0 * 4.0 * 2160.0 * 4680.0);
}

}  // namespace
