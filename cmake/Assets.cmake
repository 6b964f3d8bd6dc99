# Stages the game's assets beside the executable: the committed sprites and audio, and the free
# fonts taken from Debian's packages with their licences. A manifest lists every staged file so the
# game can name a missing one at start-up.
set(OZRITH_STAGED_ASSETS ${CMAKE_BINARY_DIR}/assets)

include(${CMAKE_CURRENT_LIST_DIR}/Fonts.cmake)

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
    foreach(entry IN LISTS OZRITH_FONTS)
        ozrith_font_entry("${entry}")
        add_custom_command(OUTPUT ${OZRITH_STAGED_ASSETS}/fonts/${font_file}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${font_path}
                    ${OZRITH_STAGED_ASSETS}/fonts/${font_file}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${font_licence}
                    ${OZRITH_STAGED_ASSETS}/fonts/${font_stem}.LICENSE.txt
            DEPENDS ${font_path} VERBATIM)
        list(APPEND outputs ${OZRITH_STAGED_ASSETS}/fonts/${font_file})
        string(APPEND manifest "fonts/${font_file}\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/manifest.txt.in "${manifest}")
    add_custom_command(OUTPUT ${OZRITH_STAGED_ASSETS}/manifest.txt
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/manifest.txt.in
                ${OZRITH_STAGED_ASSETS}/manifest.txt
        DEPENDS ${CMAKE_BINARY_DIR}/manifest.txt.in VERBATIM)
    add_custom_target(${target}_assets ALL DEPENDS ${outputs} ${OZRITH_STAGED_ASSETS}/manifest.txt)
    add_dependencies(${target} ${target}_assets)
endfunction()
