// Small checks shared by the engine's tests: vectors compared within a tolerance, touch phases
// by name, and a frame's quads read back in world units.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Vec3.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"

namespace testsupport {

inline void ExpectNear(platform::Vec3 actual, platform::Vec3 expected, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

inline const char* PhaseName(platform::TouchPhase p) {
    switch (p) {
        case platform::TouchPhase::BEGAN:
            return "BEGAN";
        case platform::TouchPhase::MOVED:
            return "MOVED";
        case platform::TouchPhase::STATIONARY:
            return "STATIONARY";
        case platform::TouchPhase::ENDED:
            return "ENDED";
        case platform::TouchPhase::CANCELED:
            return "CANCELED";
    }
    return "?";
}

// One drawn quad: its bottom-left and top-right corners in world units, and the texture
// coordinates there.
struct WorldQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

inline std::vector<WorldQuad> WorldQuads(const platform::DrawList& list,
                                         const platform::Camera& camera) {
    const platform::Affine2D toWorld = camera.WorldToScreen().Inverse();
    std::vector<WorldQuad> quads;
    for (size_t q = 0; q * 4 + 3 < list.vertices.size(); ++q) {
        const auto& bl = list.vertices[q * 4];
        const auto& tr = list.vertices[q * 4 + 2];
        const platform::Vec3 a = toWorld.Apply({bl.x, bl.y}), b = toWorld.Apply({tr.x, tr.y});
        quads.push_back({a.x, a.y, b.x, b.y, bl.u, bl.v, tr.u, tr.v});
    }
    return quads;
}

}  // namespace testsupport
