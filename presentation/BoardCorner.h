// The component type of a corner of the board's frame; the board turns and mirrors one template
// for all four. It carries no data and no behaviour.
#pragma once

#include "platform/scene/Component.h"

class BoardCorner final : public platform::Component {};
