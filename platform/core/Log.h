// One-line diagnostics, to standard error and to whoever listens (the driver's trace).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

namespace Log {
// Writes one line; embedded line breaks are replaced so a message never spans lines.
void Line(std::string_view message);
// Silences the copy on standard error (tests, or a driver that prints lines itself).
void SetQuiet(bool quiet);
}  // namespace Log

// Every observable event of the game (state changes, sounds, haptics, service calls, log lines)
// goes to the trace as one JSON object text. The driver prints them with --trace; tests record
// them.
namespace Trace {
using Sink = std::function<void(const std::string& json)>;
void SetSink(Sink sink);
bool Enabled();
void Emit(const std::string& json);
// Quotes and escapes a text as a JSON string.
std::string Quote(std::string_view text);
}  // namespace Trace

}  // namespace platform
