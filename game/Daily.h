// The daily game: one seed for each UTC day, the same for every player, computed the same way by
// the game and by the leaderboard service so that a daily game needs no network to start.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace Daily {

// Days since 1970-01-01 (UTC) of a time in seconds since the epoch.
inline int64_t DayNumber(int64_t unixSeconds) {
    return unixSeconds >= 0 ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
}

// "YYYY-MM-DD" of a day number (proleptic Gregorian calendar).
inline std::string DayName(int64_t day) {
    const int64_t z = day + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(m),
                  static_cast<int>(d));
    return text;
}

// The day number of "YYYY-MM-DD" between 2000 and 2999, or none when it is not such a date.
inline std::optional<int64_t> ParseDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    auto number = [&](size_t from, size_t count) -> int {
        int n = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return -1;
            }
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    const int y = number(0, 4);
    const int m = number(5, 2);
    const int d = number(8, 2);
    if (y < 2000 || y > 2999 || m < 1 || m > 12 || d < 1 || d > 31) {
        return std::nullopt;
    }
    const int64_t yy = m <= 2 ? y - 1 : y;
    const int64_t era = yy / 400;
    const int64_t yoe = yy - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t day = era * 146097 + doe - 719468;
    // 31 February and the like come back as another date: not a date.
    if (DayName(day) != text) {
        return std::nullopt;
    }
    return day;
}

// The day's seed: a fixed mix of the day number (SplitMix64's finaliser).
inline uint64_t Seed(int64_t day) {
    uint64_t z = static_cast<uint64_t>(day) * 0x9E3779B97F4A7C15ull + 0x6F7A72697468ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace Daily
