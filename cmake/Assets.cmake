# Stages the game's assets beside the executable: the committed sprites and audio, and the free
# fonts taken from Debian's packages with their licences. A manifest lists every staged file so the
# game can name a missing one at start-up.
set(OZRITH_STAGED_ASSETS ${CMAKE_BINARY_DIR}/assets)

set(OZRITH_FONT_FILES
    "Dosis-ExtraBold.otf|/usr/share/fonts/opentype/dosis/Dosis-ExtraBold.otf|/usr/share/doc/fonts-dosis/copyright"
    "Lato-Black.ttf|/usr/share/fonts/truetype/lato/Lato-Black.ttf|/usr/share/doc/fonts-lato/copyright"
    "Lato-Heavy.ttf|/usr/share/fonts/truetype/lato/Lato-Heavy.ttf|/usr/share/doc/fonts-lato/copyright")

function(ozrith_stage_assets target)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/assets
        ${CMAKE_SOURCE_DIR}/assets/sprites/*.svg ${CMAKE_SOURCE_DIR}/assets/audio/*.ogg)
    set(outputs)
    set(manifest)
    foreach(rel IN LISTS sources)
        add_custom_command(OUTPUT ${OZRITH_STAGED_ASSETS}/${rel}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/assets/${rel}
                    ${OZRITH_STAGED_ASSETS}/${rel}
            DEPENDS ${CMAKE_SOURCE_DIR}/assets/${rel} VERBATIM)
        list(APPEND outputs ${OZRITH_STAGED_ASSETS}/${rel})
        string(APPEND manifest "${rel}\n")
    endforeach()
    foreach(entry IN LISTS OZRITH_FONT_FILES)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 path)
        list(GET parts 2 licence)
        if(NOT EXISTS ${path})
            message(FATAL_ERROR "Font ${path} not found: install fonts-dosis and fonts-lato")
        endif()
        get_filename_component(stem ${name} NAME_WE)
        add_custom_command(OUTPUT ${OZRITH_STAGED_ASSETS}/fonts/${name}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${path} ${OZRITH_STAGED_ASSETS}/fonts/${name}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${licence}
                    ${OZRITH_STAGED_ASSETS}/fonts/${stem}.LICENSE.txt
            DEPENDS ${path} VERBATIM)
        list(APPEND outputs ${OZRITH_STAGED_ASSETS}/fonts/${name})
        string(APPEND manifest "fonts/${name}\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/manifest.txt.in "${manifest}")
    add_custom_command(OUTPUT ${OZRITH_STAGED_ASSETS}/manifest.txt
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/manifest.txt.in
                ${OZRITH_STAGED_ASSETS}/manifest.txt
        DEPENDS ${CMAKE_BINARY_DIR}/manifest.txt.in VERBATIM)
    add_custom_target(${target}_assets ALL DEPENDS ${outputs} ${OZRITH_STAGED_ASSETS}/manifest.txt)
    add_dependencies(${target} ${target}_assets)
endfunction()
