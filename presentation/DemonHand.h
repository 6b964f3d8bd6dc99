// The component type of one of Ozrith's four hands gripping the frame; its child "Hand" holds
// the picture, so one hand can be mirrored alone. It carries no data and no behaviour.
#pragma once

#include "platform/scene/Component.h"

class DemonHand final : public platform::Component {};
