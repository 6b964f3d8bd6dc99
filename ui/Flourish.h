// The ornament drawn between the score lines of the game-over screen. It only marks the object:
// the look comes entirely from its template.
#pragma once

#include "platform/scene/Component.h"

class Flourish final : public platform::Component {};
