# The free fonts the game draws with, taken from Debian's packages with their licences: the desktop
# stages them as they are, the browser build as subset WOFF2. One entry a font: file|path|licence.
set(OZRITH_FONTS
    "Dosis-ExtraBold.otf|/usr/share/fonts/opentype/dosis/Dosis-ExtraBold.otf|/usr/share/doc/fonts-dosis/copyright"
    "Lato-Black.ttf|/usr/share/fonts/truetype/lato/Lato-Black.ttf|/usr/share/doc/fonts-lato/copyright"
    "Lato-Heavy.ttf|/usr/share/fonts/truetype/lato/Lato-Heavy.ttf|/usr/share/doc/fonts-lato/copyright")

# Splits one entry into font_file, font_stem (the file name without its extension), font_path and
# font_licence in the caller's scope; stops the configure when the font is not installed.
function(ozrith_font_entry entry)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 file)
    list(GET parts 1 path)
    list(GET parts 2 licence)
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "Font ${path} not found: install fonts-dosis and fonts-lato")
    endif()
    get_filename_component(stem ${file} NAME_WE)
    set(font_file ${file} PARENT_SCOPE)
    set(font_stem ${stem} PARENT_SCOPE)
    set(font_path ${path} PARENT_SCOPE)
    set(font_licence ${licence} PARENT_SCOPE)
endfunction()
