// The service facade: trace, then forward to whatever is installed.
#include "platform/services/Services.h"

#include <cstdio>
#include <utility>

#include "platform/core/Log.h"

namespace platform {
namespace {

// Keeps one process-wide set of service implementations and gives the game plain functions that
// reach them. The set is built on first use, and Install and Reset replace it whole; functions
// look it up again at each call, so a swap counts from the next one. A traced call writes its line
// before it forwards, so the trace shows it even when no service is there to take it. Callbacks
// are handed on to the service, which decides when to run them.
Services::Set& Installed() {
    static Services::Set set;
    return set;
}

// The body is one or more JSON members without braces, already quoted by the caller, since nothing
// is escaped here. Kind haptic with the body "preset":"Success" becomes
// {"trace":"haptic","preset":"Success"}.
void TraceLine(const std::string& kind, const std::string& body) {
    if (Trace::Enabled()) {
        Trace::Emit("{\"trace\":\"" + kind + "\"," + body + "}");
    }
}

// Tries the variant's types in turn; the last line may use std::get because only a string is left
// by then. A type added to ParamValue needs its own branch, or std::get throws.
std::string ValueJson(const ParamValue& v) {
    if (const int* i = std::get_if<int>(&v)) {
        return std::to_string(*i);
    }
    if (const float* f = std::get_if<float>(&v)) {
        char buf[32];
        // Nine significant digits are enough to read back the same float: 0.1f prints as
        // 0.100000001.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(*f));
        return buf;
    }
    return Trace::Quote(std::get<std::string>(v));
}

}  // namespace

// The switch has no default, so a compiler can warn when a new preset lacks a name; a value
// outside the enum falls through to Unknown.
const char* HapticPresetName(HapticPreset preset) {
    switch (preset) {
        case HapticPreset::SELECTION:
            return "Selection";
        case HapticPreset::SUCCESS:
            return "Success";
        case HapticPreset::FAILURE:
            return "Failure";
        case HapticPreset::HEAVY_IMPACT:
            return "HeavyImpact";
        case HapticPreset::SOFT_IMPACT:
            return "SoftImpact";
    }
    return "Unknown";
}

// Members come out in the order given, and a repeated name is written twice. The pairs a = 1 and b
// = "x" give {"a":1,"b":"x"}; no pairs give {}.
std::string Services::ParamsJson(const Params& params) {
    std::string out = "{";
    for (size_t i = 0; i < params.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += Trace::Quote(params[i].first);
        out += ':';
        out += ValueJson(params[i].second);
    }
    return out + "}";
}

// Nothing is merged: a member left empty in the new set is empty afterwards, whatever was
// installed before.
void Services::Install(Set services) {
    Installed() = std::move(services);
}
const Services::Set& Services::Current() {
    return Installed();
}
// The device id goes back to its default, "desktop", along with the services.
void Services::Reset() {
    Installed() = Set{};
}

void Services::HapticsInitialise() {
    if (auto& h = Installed().haptics) {
        h->Initialise();
    }
}

void Services::PlayHaptic(HapticPreset preset) {
    TraceLine("haptic", "\"preset\":" + Trace::Quote(HapticPresetName(preset)));
    if (auto& h = Installed().haptics) {
        h->Play(preset);
    }
}

// With no analytics service installed, done is dropped without being run, so a caller must not
// wait on it alone. The consent check and the opt-out behave the same way.
void Services::AnalyticsInitialize(std::function<void(ServiceStatus)> done) {
    TraceLine("analytics", "\"op\":\"initialize\"");
    if (auto& a = Installed().analytics) {
        a->InitializeServices(std::move(done));
    }
}

void Services::AnalyticsCheckConsents(
    std::function<void(ServiceStatus, std::vector<std::string>)> done) {
    TraceLine("analytics", "\"op\":\"consents\"");
    if (auto& a = Installed().analytics) {
        a->CheckForRequiredConsents(std::move(done));
    }
}

void Services::AnalyticsEvent(const std::string& name, const Params& params) {
    TraceLine("analytics", "\"event\":" + Trace::Quote(name) + ",\"params\":" + ParamsJson(params));
    if (auto& a = Installed().analytics) {
        a->CustomEvent(name, params);
    }
}

void Services::AnalyticsOptOut(std::function<void(ServiceStatus)> done) {
    TraceLine("analytics", "\"op\":\"optOut\"");
    if (auto& a = Installed().analytics) {
        a->OptOut(std::move(done));
    }
}

std::string Services::AnalyticsPrivacyUrl() {
    auto& a = Installed().analytics;
    return a ? a->PrivacyUrl() : std::string{};
}

void Services::PublisherInitialize() {
    TraceLine("publisher", "\"op\":\"initialize\"");
    if (auto& p = Installed().publisher) {
        p->Initialize();
    }
}

void Services::PublisherEvent(const std::string& name, const std::string& params) {
    // The parameters are one ready string here, so they are quoted as a string value, not nested
    // as an object as AnalyticsEvent does.
    TraceLine("publisher",
              "\"event\":" + Trace::Quote(name) + ",\"params\":" + Trace::Quote(params));
    if (auto& p = Installed().publisher) {
        p->Event(name, params);
    }
}

void Services::AdMediationSetInitializedCallback(std::function<void()> callback) {
    if (auto& m = Installed().adMediation) {
        m->SetInitializedCallback(std::move(callback));
    }
}

void Services::AdMediationSetSdkKey(const std::string& key) {
    if (auto& m = Installed().adMediation) {
        m->SetSdkKey(key);
    }
}

void Services::AdMediationSetUserId(const std::string& id) {
    if (auto& m = Installed().adMediation) {
        m->SetUserId(id);
    }
}

void Services::AdMediationInitialize() {
    TraceLine("publisher", "\"op\":\"adMediation\"");
    if (auto& m = Installed().adMediation) {
        m->Initialize();
    }
}

void Services::AttributionStart(const AttributionConfig& config) {
    TraceLine("publisher", "\"op\":\"attribution\"");
    if (auto& a = Installed().attribution) {
        a->Start(config);
    }
}

void Services::GamesSignIn(std::function<void(bool, const std::string&)> done) {
    TraceLine("leaderboard", "\"op\":\"signIn\"");
    if (auto& g = Installed().games) {
        g->SignIn(std::move(done));
    }
}

bool Services::GamesIsSignedIn() {
    auto& g = Installed().games;
    return g && g->IsSignedIn();
}

// Only the score is traced, not the board's id. With no games service installed, done is never
// run.
void Services::GamesReportScore(int score, const std::string& leaderboardId,
                                std::function<void(bool)> done) {
    TraceLine("leaderboard", "\"op\":\"reportScore\",\"score\":" + std::to_string(score));
    if (auto& g = Installed().games) {
        g->ReportScore(score, leaderboardId, std::move(done));
    }
}

void Services::GamesShowLeaderboard(const std::string& leaderboardId) {
    TraceLine("leaderboard", "\"op\":\"show\"");
    if (auto& g = Installed().games) {
        g->ShowLeaderboard(leaderboardId);
    }
}

bool Services::GamesHasLeaderboardScreen() {
    auto& g = Installed().games;
    // Without a service the answer is false, although the interface's own default is true.
    return g && g->HasLeaderboardScreen();
}

void Services::GamesSubmitRecord(const std::string& recordText) {
    TraceLine("leaderboard",
              "\"op\":\"submitRecord\",\"length\":" + std::to_string(recordText.size()));
    if (auto& g = Installed().games) {
        g->SubmitRecord(recordText);
    }
}

bool Services::GamesHasDailyBoard() {
    auto& g = Installed().games;
    return g && g->HasDailyBoard();
}

void Services::GamesLoadScores(const std::string& leaderboardId,
                               std::function<void(std::vector<LeaderboardEntry>)> done) {
    TraceLine("leaderboard", "\"op\":\"loadScores\"");
    if (auto& g = Installed().games) {
        g->LoadScores(leaderboardId, std::move(done));
    } else if (done) {
        // Here the answer comes before this call returns, so the caller must be ready for it
        // already. The check on done matters because calling an empty std::function throws.
        done({});
    }
}

void Services::GamesLoadRecord(const std::string& recordId,
                               std::function<void(std::optional<std::string>)> done) {
    TraceLine("leaderboard", "\"op\":\"loadRecord\"");
    if (auto& g = Installed().games) {
        g->LoadRecord(recordId, std::move(done));
    } else if (done) {
        done(std::nullopt);
    }
}

std::shared_ptr<ReviewStep> Services::ReviewRequestFlow() {
    TraceLine("review", "\"op\":\"request\"");
    if (auto& r = Installed().review) {
        return r->RequestReviewFlow();
    }
    // A step that is already done, with an error, lets a polling caller finish at its first look
    // instead of testing for null.
    return std::make_shared<ReviewStep>(ReviewStep{true, "NoReviewClient"});
}

std::shared_ptr<ReviewStep> Services::ReviewLaunchFlow() {
    TraceLine("review", "\"op\":\"launch\"");
    if (auto& r = Installed().review) {
        return r->LaunchReviewFlow();
    }
    return std::make_shared<ReviewStep>(ReviewStep{true, "NoReviewClient"});
}

void Services::OpenUrl(const std::string& url) {
    if (auto& open = Installed().openUrl) {
        open(url);
    } else {
        Log::Line("cannot open " + url + ": no browser on this platform");
    }
}

// The reference is to the installed set's own string, so its text changes at the next Install or
// Reset; copy it to keep it.
const std::string& Services::DeviceUniqueIdentifier() {
    return Installed().deviceId;
}

}  // namespace platform
