// The component type of Ozrith's head above the board, which carries the mouth and the eyes.
// It carries no data and no behaviour of its own.
#pragma once

#include "platform/scene/Component.h"

class DemonHead final : public platform::Component {};
