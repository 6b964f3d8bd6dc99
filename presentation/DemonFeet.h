// The component type of Ozrith's feet below the board. It carries no data and no behaviour.
#pragma once

#include "platform/scene/Component.h"

class DemonFeet final : public platform::Component {};
