// What the driver can see of the running game: the dump, the current state and named targets.
// It reads the game's singletons and never changes anything.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/core/Vec3.h"

namespace app {

namespace Probe {
// One JSON object with the keys of the driver's dump; fields of scenes not built yet are empty.
nlohmann::json Dump();
// The top of the game's state stack by name, when a game scene runs.
std::optional<std::string> CurrentState();
// The world point of a target such as "deck:0", or an error text ("no such target: deck:0").
std::optional<platform::Vec3> ResolveTarget(const std::string& target, std::string& error);
}  // namespace Probe

}  // namespace app
