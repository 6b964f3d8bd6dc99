# Per-build settings of the outside services. The defaults are placeholders for local builds; a
# store build sets the real values on its own command line (they are never logged by the game).
set(OZRITH_AD_SDK_KEY "placeholder-ad-mediation-sdk-key-00000000000000000000000000000000000000000000000000000"
    CACHE STRING "Ad-mediation SDK key (86 characters)")
set(OZRITH_ATTRIBUTION_APP_TOKEN "placeholder0" CACHE STRING "Attribution app token (12 characters)")
set(OZRITH_ANDROID_LEADERBOARD_ID "CgkIplaceholder000" CACHE STRING
    "Games-service leaderboard id on Android (18 characters)")
set(OZRITH_IOS_LEADERBOARD_ID "highScoreLeaderboardOzrith" CACHE STRING "Leaderboard id on iOS")
set(OZRITH_PRIVACY_URL "https://ozrith.invalid/privacy" CACHE STRING
    "Privacy-policy address of the analytics service")
set(OZRITH_LEADERBOARD_URL "" CACHE STRING
    "The shared leaderboard service the browser build plays on unless ?leaderboard= names another")
if(NOT OZRITH_LEADERBOARD_URL STREQUAL "" AND
   NOT OZRITH_LEADERBOARD_URL MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "OZRITH_LEADERBOARD_URL must be http://HOST[:PORT] or https://HOST[:PORT]")
endif()

foreach(setting OZRITH_AD_SDK_KEY OZRITH_ATTRIBUTION_APP_TOKEN OZRITH_ANDROID_LEADERBOARD_ID)
    if(${setting} MATCHES "[^A-Za-z0-9-]")
        message(FATAL_ERROR "${setting} may hold only letters, digits and hyphens")
    endif()
endforeach()
string(LENGTH "${OZRITH_AD_SDK_KEY}" _len)
if(NOT _len EQUAL 86)
    message(FATAL_ERROR "OZRITH_AD_SDK_KEY must be 86 characters, not ${_len}")
endif()
string(LENGTH "${OZRITH_ATTRIBUTION_APP_TOKEN}" _len)
if(NOT _len EQUAL 12)
    message(FATAL_ERROR "OZRITH_ATTRIBUTION_APP_TOKEN must be 12 characters, not ${_len}")
endif()
string(LENGTH "${OZRITH_ANDROID_LEADERBOARD_ID}" _len)
if(NOT _len EQUAL 18)
    message(FATAL_ERROR "OZRITH_ANDROID_LEADERBOARD_ID must be 18 characters, not ${_len}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h
    @ONLY)
