// The component type of one unit of the board's frame; the board builds the frame from its
// template. It carries no data and no behaviour.
#pragma once

#include "platform/scene/Component.h"

class BoardEdge final : public platform::Component {};
