// Writes an object graph as the runtime's BinaryFormatter would: the same records, the same
// order and the same ids, so a file the game writes is byte for byte the file the shipped game
// would have written for the same data.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/nrbf/NrbfGraph.h"

namespace platform::nrbf {

// Objects are told apart by their index in `graph.Objects`: two values that name one index are
// one object to the formatter (written once, referenced after), two equal objects are two. The
// graph must be well formed: every class object has one value per member of its layout, and
// primitive members hold values of their declared type.
std::vector<uint8_t> WriteStream(const Graph& graph);

}  // namespace platform::nrbf
