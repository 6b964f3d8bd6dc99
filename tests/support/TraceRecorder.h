// Collects the trace lines (events, sounds, log lines) a test produces, parsed as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace testsupport {

class TraceRecorder final {
public:
    TraceRecorder() {
        platform::Trace::SetSink(
            [this](const std::string& line) { lines.push_back(nlohmann::json::parse(line)); });
    }
    ~TraceRecorder() { platform::Trace::SetSink(nullptr); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    // Every line of one kind ("analytics", "publisher", "log", ...).
    std::vector<nlohmann::json> Of(const std::string& kind) const {
        std::vector<nlohmann::json> out;
        for (const auto& l : lines) {
            if (l.value("trace", "") == kind) {
                out.push_back(l);
            }
        }
        return out;
    }
    // The texts of the logged lines.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> out;
        for (const auto& l : Of("log")) {
            out.push_back(l["line"]);
        }
        return out;
    }

    std::vector<nlohmann::json> lines;
};

}  // namespace testsupport
