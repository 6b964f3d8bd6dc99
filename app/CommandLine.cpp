// Command-line parsing with CLI11. Bad input exits 2 with one line and the usage.
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdlib>
#include <regex>

namespace app {
namespace {

// Turns the arguments into Options, or into a text and an exit status. CLI11 fills the plain
// options directly, while the seed, sizes and speed arrive as text and are checked here one after
// another. After that come the rules on which options go together. The first problem ends the
// parse, and options are set only at the very end, so a caller that finds them set has a fully
// checked launch.
constexpr int kMaxPixels = 16384;

std::string Usage(const CLI::App& cli) {
    return cli.help();
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    CLI::App cli{"Ozrith: drag rolled dice onto a demon's 4 x 4 board; full lines shatter.",
                 "ozrith"};
    cli.set_help_flag("--help", "Print this help and exit");
    Options o;
    // CLI11 keeps references to these strings and to the fields of the Options above, and writes
    // to them during parse, so they must stay alive until it returns.
    std::string size, safeArea;
    std::string seedText;
    bool version = false;
    CLI::Option* dataDir = cli.add_option("--data-dir", o.dataDir,
                                          "Folder for saves (default: the per-user data folder)")
                               ->type_name("DIR");
    cli.add_option("--seed", seedText, "Seed of the random generator (default: from entropy)")
        ->type_name("N");
    cli.add_option("--size", size, "Window or headless screen size in pixels")->type_name("WxH");
    cli.add_option("--safe-area", safeArea, "Pixels cut from the top and bottom")->type_name("T,B");
    cli.add_flag("--headless", o.headless, "No window and no sound; fixed 1/60 s frames");
    cli.add_option("--script", o.script, "Driver script for --headless ('-' reads standard input)")
        ->type_name("FILE");
    cli.add_flag("--trace", o.trace, "Print every game event as a JSON line");
    cli.add_flag("--fullscreen", o.fullscreen, "Open the window full screen");
    bool noSignIn = false;
    cli.add_flag("--no-sign-in", noSignIn, "Make the games service refuse sign-in");
    cli.add_option("--leaderboard", o.leaderboard,
                   "The shared leaderboard service (http://HOST:PORT or https://HOST)")
        ->type_name("URL");
    cli.add_flag("--autoplay", o.autoplay, "Let the game play itself in the window (a demo)");
    cli.add_option("--replay", o.replay,
                   "Play a game's record (record.dat, or its text) in the window or headless")
        ->type_name("FILE");
    std::string speedText;
    cli.add_option("--speed", speedText, "Pace of --replay, times the game's own (0.25 to 64)")
        ->type_name("N");
    cli.add_flag("--version", version, "Print the version and exit");
    cli.footer(
        "Exit status:\n"
        "  0      the game or the script ended\n"
        "  1      a script's target or state not found, a screenshot not written, standard\n"
        "         output closed, or the game could not start\n"
        "  2      a bad command line, or a script that is malformed or cannot be read\n"
        "  3      (--headless) another copy of the game is using the data folder\n"
        "  128+N  stopped by signal N (SIGTERM, SIGINT, SIGHUP), every save kept");

    ParseResult result;
    // Leaves the options unset, which is what tells Run to print the texts and exit.
    auto fail = [&](const std::string& message) {
        result.exitCode = 2;
        result.err = "ozrith: " + message + "\n" + Usage(cli);
        return result;
    };

    // CLI11 takes a vector of arguments from its back, so they go in reversed: "--seed 5" is
    // handed over as 5, then --seed.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        cli.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.out = Usage(cli);
        return result;
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }
    // Comes before the checks below, so --version prints even beside a badly written --size.
    if (version) {
        result.out = std::string("ozrith ") + OZRITH_VERSION + "\n";
        return result;
    }
    // The count tells an option given with an empty name from one not given at all; the string is
    // empty in both cases.
    if (dataDir->count() > 0 && o.dataDir.empty()) {
        return fail("--data-dir wants a folder, not an empty name");
    }
    if (!seedText.empty()) {
        uint64_t seed = 0;
        const char* end = seedText.data() + seedText.size();
        const auto [ptr, ec] = std::from_chars(seedText.data(), end, seed);
        // A number too large for 64 bits sets ec. Trailing text leaves ptr short of the end: "12x"
        // stops at the x. A minus sign is refused too, as the type is unsigned.
        if (ec != std::errc{} || ptr != end) {
            return fail("--seed wants a whole number from 0 to 18446744073709551615, not \"" +
                        seedText + "\"");
        }
        o.seed = seed;
    }
    if (!size.empty()) {
        std::smatch m;
        // At most five digits a side keeps std::stoi far from overflow, so the range test below
        // can work on plain integers.
        if (!std::regex_match(size, m, std::regex("([0-9]{1,5})x([0-9]{1,5})"))) {
            return fail("--size wants WxH in pixels, as 1080x2340, not \"" + size + "\"");
        }
        const int w = std::stoi(m[1]), h = std::stoi(m[2]);
        if (w < 16 || h < 16 || w > kMaxPixels || h > kMaxPixels) {
            return fail("--size must be between 16 and " + std::to_string(kMaxPixels) +
                        " pixels a side");
        }
        o.width = w;
        o.height = h;
    }
    if (!safeArea.empty()) {
        std::smatch m;
        if (!std::regex_match(safeArea, m, std::regex("([0-9]{1,5}),([0-9]{1,5})"))) {
            return fail("--safe-area wants T,B in pixels, as 120,60, not \"" + safeArea + "\"");
        }
        o.safeTop = std::stoi(m[1]);
        o.safeBottom = std::stoi(m[2]);
        // Without --size the cut is measured against 2340, the default headless height. A cut of
        // 120,60 leaves 2160.
        const int height = o.height.value_or(2340);
        if (o.safeTop + o.safeBottom >= height) {
            return fail("--safe-area leaves no screen");
        }
        // Less than that is no screen to play on either.
        if ((height - o.safeTop - o.safeBottom) * 10 < height) {
            return fail("--safe-area leaves less than a tenth of the screen");
        }
    }
    if (!speedText.empty()) {
        char* end = nullptr;
        const double speed = std::strtod(speedText.c_str(), &end);
        // std::strtod alone would also accept leading spaces, exponents, hexadecimal, "inf" and
        // "nan". The character test leaves digits and dots, and the end test refuses leftovers as
        // in "1.2.3".
        const bool number = !speedText.empty() && end == speedText.c_str() + speedText.size() &&
                            speedText.find_first_not_of("0123456789.") == std::string::npos;
        if (!number || !(speed >= 0.25 && speed <= 64.0)) {
            return fail("--speed wants a number from 0.25 to 64, not \"" + speedText + "\"");
        }
        if (o.replay.empty()) {
            return fail("--speed needs --replay FILE");
        }
        o.speed = speed;
    }
    // Checked before the two script rules, so --replay together with --script gets this message
    // whether or not --headless is there.
    if (!o.replay.empty() && (o.autoplay || !o.script.empty())) {
        return fail("--replay plays by itself: it takes no --autoplay and no --script");
    }
    if (!o.script.empty() && !o.headless) {
        return fail("--script needs --headless");
    }
    // Run relies on this: a headless launch without a replay goes straight to reading the script,
    // so one of the two must be named.
    if (o.headless && o.script.empty() && o.replay.empty()) {
        return fail("--headless needs --script FILE (or - for standard input) or --replay FILE");
    }
    if (!o.leaderboard.empty()) {
        // The service's root only: a scheme, a host and perhaps a port, nothing after.
        static const std::regex ROOT(R"(^https?://[A-Za-z0-9.\-]+(:[0-9]{1,5})?/?$)");
        if (!std::regex_match(o.leaderboard, ROOT)) {
            return fail("--leaderboard takes http://HOST[:PORT] or https://HOST[:PORT]");
        }
        // A root given with a closing slash is stored the same way as one without.
        if (o.leaderboard.back() == '/') {
            o.leaderboard.pop_back();
        }
    }
    o.signIn = !noSignIn;
    result.options = o;
    return result;
}

}  // namespace app
