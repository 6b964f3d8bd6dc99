// Templates of the game scene's backdrop, the board's spaces and decoration, and the particles
// with their pools. Each builds one piece at the origin of `parent`; the board places its
// pieces. Build them through Scene::Instantiate, so each component wakes with its data set.
#pragma once

#include "platform/scene/GameObject.h"

namespace Templates {
// A 1 x 1 slate tile on "Board" with its "Blocked" marker drawn over it, starting clear.
platform::GameObject* BoardSpace(platform::GameObject* parent);
// One unit of the frame, its outside towards +y; the board turns it for each side.
platform::GameObject* BoardEdge(platform::GameObject* parent);
// The frame's top-left corner; the board turns and mirrors it for the others.
platform::GameObject* BoardCorner(platform::GameObject* parent);
// Ozrith's head, behind the spaces and the frame, with the mouth and the two eyes on it.
platform::GameObject* DemonHead(platform::GameObject* parent);
// Ozrith's feet, their tops behind the frame's bottom edge.
platform::GameObject* DemonFeet(platform::GameObject* parent);
// A hand's shadow with the hand itself in the child "Hand", in front of the frame it grips.
platform::GameObject* DemonHand(platform::GameObject* parent);
// The zooming backdrop on "Background".
platform::GameObject* GameBackground(platform::GameObject* parent);
// One shard and one dust puff on "Particles", as their pools make them.
platform::GameObject* DiceShard(platform::GameObject* parent);
platform::GameObject* Dust(platform::GameObject* parent);
// The two particle pools, each starting with enough idle particles for a cleared line.
platform::GameObject* DiceShardPooler(platform::GameObject* parent);
platform::GameObject* DustPooler(platform::GameObject* parent);
}  // namespace Templates
