// Logging and the trace sink.
#include "platform/core/Log.h"

#include <cstdio>

namespace platform {
namespace {
// Writes each message as one line to standard error and, when a sink is set, as a JSON object to
// the trace. The quiet flag holds back only the first of the two.
bool g_quiet = false;
Trace::Sink& SinkRef() {
    // Built on first use, so a sink can be set or tested during static initialisation.
    static Trace::Sink sink;
    return sink;
}
}  // namespace

void Log::Line(std::string_view message) {
    std::string line(message);
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    if (!g_quiet) {
        std::fprintf(stderr, "ozrith: %s\n", line.c_str());
    }
    // Tested first so that no JSON is built when nobody listens.
    if (Trace::Enabled()) {
        Trace::Emit("{\"trace\":\"log\",\"line\":" + Trace::Quote(line) + "}");
    }
}

void Log::SetQuiet(bool quiet) {
    g_quiet = quiet;
}

void Trace::SetSink(Sink sink) {
    SinkRef() = std::move(sink);
}
bool Trace::Enabled() {
    return static_cast<bool>(SinkRef());
}
void Trace::Emit(const std::string& json) {
    if (SinkRef()) {
        SinkRef()(json);
    }
}

std::string Trace::Quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace platform
