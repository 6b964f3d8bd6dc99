// Builds each frame's draw list from the live renderers and tells objects that left the view.
#pragma once

#include "platform/render/DrawList.h"

namespace platform {

class GameObject;
class Renderer;

namespace RenderSystem {
void Register(Renderer* renderer);
void Unregister(Renderer* renderer);
// Sorts by layer, order, then creation; emits through the main camera; sends
// OnBecameInvisible to objects whose renderer was in view last frame and is not now.
void BuildFrame(DrawList& out);
// Lays out an object's renderers through the main camera as a frame would, drawing nothing and
// telling nothing: a scene being loaded has its texts measured before its first frame.
void Prepare(const GameObject& object);
// The next frame built is a scene's first: it also names, in the list's offScreen, the pictures
// its renderers will show later (hidden ones, a sprite's later pictures), at their size now,
// and in the list's spares the largest line a text may show later.
void NameAheadNextFrame();
}  // namespace RenderSystem

}  // namespace platform
