# Compiler options shared by every target: warnings, sanitizers.
add_library(ozrith_options INTERFACE)
target_compile_options(ozrith_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Woverloaded-virtual)
if(OZRITH_WERROR)
    target_compile_options(ozrith_options INTERFACE -Werror)
endif()
if(OZRITH_SANITIZE)
    target_compile_options(ozrith_options INTERFACE -fsanitize=address,undefined
        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(ozrith_options INTERFACE -fsanitize=address,undefined)
endif()
