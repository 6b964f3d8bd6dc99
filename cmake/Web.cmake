# The browser build: Debian's emscripten, no SDL and nothing downloaded. Its output folder is the
# whole site: index.html and the rest of web/, the loader ozrith.js, ozrith.wasm and assets/. The
# site is a folder of its own, apart from CMake's, so serving it shows nothing of the build.
set(OZRITH_WEB_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the browser build's site is written")

# The header-only libraries come from the same Debian packages as on the desktop. Only their own
# folders are staged on the include path: the rest of the host's /usr/include must stay out of a
# WebAssembly build.
set(OZRITH_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
foreach(header CLI/CLI.hpp nlohmann/json.hpp)
    get_filename_component(folder ${header} DIRECTORY)
    string(MAKE_C_IDENTIFIER ${folder} var)
    find_path(OZRITH_HOST_${var} ${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT OZRITH_HOST_${var})
        message(FATAL_ERROR "${header} not found: install libcli11-dev and nlohmann-json3-dev")
    endif()
    file(COPY ${OZRITH_HOST_${var}}/${folder} DESTINATION ${OZRITH_WEB_INCLUDE})
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${OZRITH_WEB_INCLUDE})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${OZRITH_WEB_INCLUDE})

# CLI11 and the JSON library report errors by throwing; the game catches them. Native WebAssembly
# exceptions cost nothing on the paths that do not throw (the JavaScript kind wraps every call).
target_compile_options(ozrith_options INTERFACE -fwasm-exceptions)
target_link_options(ozrith_options INTERFACE -fwasm-exceptions)

# Debian's own Python has fontTools and brotli (a python3 earlier on PATH may not).
find_program(OZRITH_WEB_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
execute_process(COMMAND ${OZRITH_WEB_PYTHON} -c "import fontTools.subset, brotli"
    RESULT_VARIABLE _fonttools OUTPUT_QUIET ERROR_QUIET)
if(NOT _fonttools EQUAL 0)
    message(FATAL_ERROR "the browser build subsets its fonts with /usr/bin/python3: "
        "install python3-fonttools and python3-brotli")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Fonts.cmake)
# Every string the game draws is printable ASCII.
set(OZRITH_WEB_GLYPHS "U+0020-007E")

set(OZRITH_WEB_JS
    ${CMAKE_SOURCE_DIR}/platform/render/web/webgl.js
    ${CMAKE_SOURCE_DIR}/platform/input/web/input.js
    ${CMAKE_SOURCE_DIR}/platform/audio/web/webaudio.js
    ${CMAKE_SOURCE_DIR}/platform/storage/web/indexeddb.js
    ${CMAKE_SOURCE_DIR}/platform/services/web/services.js
    ${CMAKE_SOURCE_DIR}/platform/services/web/leaderboard.js
    ${CMAKE_SOURCE_DIR}/app/web/api.js)
set(OZRITH_WEB_PRE_JS ${CMAKE_SOURCE_DIR}/app/web/boot.js)

# The staged site: assets with fonts as subset WOFF2 and the sprites packed in one file, the page's
# own files, and a manifest of the assets the page loads.
function(ozrith_web_stage_assets target)
    set(site ${OZRITH_WEB_SITE_DIR})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/assets
        ${CMAKE_SOURCE_DIR}/assets/audio/*.ogg ${CMAKE_SOURCE_DIR}/assets/audio/*.mp3)
    set(outputs)
    set(manifest)
    # The sprites travel as one file: one request in place of one for each picture.
    file(GLOB_RECURSE sprites CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/assets
        ${CMAKE_SOURCE_DIR}/assets/sprites/*.svg)
    list(SORT sprites)
    set(sprite_files)
    foreach(rel IN LISTS sprites)
        list(APPEND sprite_files ${CMAKE_SOURCE_DIR}/assets/${rel})
    endforeach()
    add_custom_command(OUTPUT ${site}/assets/sprites.json
        COMMAND ${OZRITH_WEB_PYTHON} ${CMAKE_SOURCE_DIR}/tools/web_sprites.py
                ${site}/assets/sprites.json ${CMAKE_SOURCE_DIR}/assets ${sprites}
        DEPENDS ${CMAKE_SOURCE_DIR}/tools/web_sprites.py ${sprite_files} VERBATIM)
    list(APPEND outputs ${site}/assets/sprites.json)
    string(APPEND manifest "sprites.json\n")
    foreach(rel IN LISTS sources)
        add_custom_command(OUTPUT ${site}/assets/${rel}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/assets/${rel}
                    ${site}/assets/${rel}
            DEPENDS ${CMAKE_SOURCE_DIR}/assets/${rel} VERBATIM)
        list(APPEND outputs ${site}/assets/${rel})
        if(NOT rel MATCHES "\\.mp3$")  # the fallback encoding is found by name at run time
            string(APPEND manifest "${rel}\n")
        endif()
    endforeach()
    foreach(entry IN LISTS OZRITH_FONTS)
        ozrith_font_entry("${entry}")
        set(out ${site}/assets/fonts/${font_stem}.woff2)
        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${site}/assets/fonts
            COMMAND ${OZRITH_WEB_PYTHON} -m fontTools.subset ${font_path} --unicodes=${OZRITH_WEB_GLYPHS}
                    --layout-features=kern,liga --flavor=woff2 --output-file=${out}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${font_licence}
                    ${site}/assets/fonts/${font_stem}.LICENSE.txt
            DEPENDS ${font_path} VERBATIM)
        list(APPEND outputs ${out})
        string(APPEND manifest "fonts/${font_stem}.woff2\n")
    endforeach()
    file(GLOB_RECURSE page CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/web ${CMAKE_SOURCE_DIR}/web/*)
    foreach(rel IN LISTS page)
        add_custom_command(OUTPUT ${site}/${rel}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/${rel} ${site}/${rel}
            DEPENDS ${CMAKE_SOURCE_DIR}/web/${rel} VERBATIM)
        list(APPEND outputs ${site}/${rel})
    endforeach()
    add_custom_command(OUTPUT ${site}/favicon.svg
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/dist/ozrith.svg
                ${site}/favicon.svg
        DEPENDS ${CMAKE_SOURCE_DIR}/dist/ozrith.svg VERBATIM)
    list(APPEND outputs ${site}/favicon.svg)
    file(WRITE ${CMAKE_BINARY_DIR}/manifest.txt.in "${manifest}")
    add_custom_command(OUTPUT ${site}/assets/manifest.txt
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/manifest.txt.in
                ${site}/assets/manifest.txt
        DEPENDS ${CMAKE_BINARY_DIR}/manifest.txt.in VERBATIM)
    add_custom_target(${target}_assets ALL DEPENDS ${outputs} ${site}/assets/manifest.txt)
endfunction()

function(ozrith_web_site)
    add_executable(ozrith app/WebMain.cpp app/WebDriver.cpp)
    target_link_libraries(ozrith PRIVATE ozrith_app)
    set_target_properties(ozrith PROPERTIES SUFFIX ".js"
        RUNTIME_OUTPUT_DIRECTORY ${OZRITH_WEB_SITE_DIR}
        LINK_DEPENDS "${OZRITH_WEB_JS};${OZRITH_WEB_PRE_JS}")
    set(libraries)
    foreach(js IN LISTS OZRITH_WEB_JS)
        list(APPEND libraries "SHELL:--js-library ${js}")
    endforeach()
    target_link_options(ozrith PRIVATE ${libraries} "SHELL:--pre-js ${OZRITH_WEB_PRE_JS}"
        -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
        -sEXPORTED_FUNCTIONS=_main,_malloc,_free)
    ozrith_web_stage_assets(ozrith)
    # Last: the service worker's list of files and cache name are stamped from the finished site.
    add_custom_target(ozrith_site ALL
        COMMAND sh -c "if [ -f '${CMAKE_SOURCE_DIR}/tools/web_pwa.py' ]; then '${OZRITH_WEB_PYTHON}' '${CMAKE_SOURCE_DIR}/tools/web_pwa.py' '${OZRITH_WEB_SITE_DIR}'; fi"
        VERBATIM)
    add_dependencies(ozrith_site ozrith ozrith_assets)
endfunction()
