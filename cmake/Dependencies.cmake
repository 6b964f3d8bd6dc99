# Debian 12 packages the game builds against; nothing is vendored or downloaded.
find_package(SDL2 REQUIRED)
# The SDL2_image version file is broken on Debian 12: ask without a version.
find_package(SDL2_image REQUIRED)
find_package(SDL2_ttf REQUIRED)
find_package(SDL2_mixer REQUIRED)
find_package(CLI11 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
# The desktop client of the shared leaderboard and the service itself speak HTTP through it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
