# Runs one driver script and checks its results against NAME.expected.
#
# The script's first lines may hold "# args: ..." with extra command-line arguments.
# NAME.expected holds one check a line ('#' starts a comment):
#   exit N                 the exit code
#   lines N                number of lines on standard output
#   stdout TEXT            standard output contains TEXT
#   stderr TEXT            standard error contains TEXT
#   json K PATH VALUE      line K (from 1, or "last") is JSON and the member at PATH
#                          (dot-separated keys or indices) equals VALUE
#   file NAME              the run left this file in its working folder
# Every line on standard output must be valid JSON.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(STRINGS ${SCRIPT} script_lines)
set(extra_args)
foreach(line IN LISTS script_lines)
    if(line MATCHES "^# args: (.*)$")
        separate_arguments(more UNIX_COMMAND "${CMAKE_MATCH_1}")
        list(APPEND extra_args ${more})
    endif()
endforeach()

execute_process(
    COMMAND ${OZRITH} --headless --data-dir ${WORKDIR}/data ${extra_args} --script ${SCRIPT}
    WORKING_DIRECTORY ${WORKDIR}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 600)

set(failures)
string(REGEX REPLACE "\n$" "" trimmed "${out}")
if(trimmed STREQUAL "")
    set(out_lines)
else()
    string(REPLACE ";" "\\;" trimmed "${trimmed}")
    string(REPLACE "\n" ";" out_lines "${trimmed}")
endif()
list(LENGTH out_lines line_count)
set(index 0)
foreach(line IN LISTS out_lines)
    math(EXPR index "${index} + 1")
    string(JSON type ERROR_VARIABLE json_error TYPE "${line}")
    if(json_error)
        list(APPEND failures "stdout line ${index} is not JSON: ${line}")
    endif()
endforeach()

file(STRINGS ${EXPECTED} checks)
foreach(check IN LISTS checks)
    if(check MATCHES "^#" OR check STREQUAL "")
        continue()
    endif()
    if(check MATCHES "^exit ([0-9]+)$")
        if(NOT code STREQUAL CMAKE_MATCH_1)
            list(APPEND failures "exit code ${code}, expected ${CMAKE_MATCH_1}")
        endif()
    elseif(check MATCHES "^lines ([0-9]+)$")
        if(NOT line_count EQUAL CMAKE_MATCH_1)
            list(APPEND failures "${line_count} output lines, expected ${CMAKE_MATCH_1}")
        endif()
    elseif(check MATCHES "^stdout (.*)$")
        string(FIND "${out}" "${CMAKE_MATCH_1}" at)
        if(at EQUAL -1)
            list(APPEND failures "stdout lacks: ${CMAKE_MATCH_1}")
        endif()
    elseif(check MATCHES "^stderr (.*)$")
        string(FIND "${err}" "${CMAKE_MATCH_1}" at)
        if(at EQUAL -1)
            list(APPEND failures "stderr lacks: ${CMAKE_MATCH_1}")
        endif()
    elseif(check MATCHES "^file (.*)$")
        if(NOT EXISTS ${WORKDIR}/${CMAKE_MATCH_1})
            list(APPEND failures "file ${CMAKE_MATCH_1} was not written")
        endif()
    elseif(check MATCHES "^json ([0-9]+|last) ([^ ]+) (.*)$")
        set(k ${CMAKE_MATCH_1})
        if(k STREQUAL "last")
            set(k ${line_count})
        endif()
        set(path ${CMAKE_MATCH_2})
        set(want ${CMAKE_MATCH_3})
        math(EXPR k0 "${k} - 1")
        if(k0 GREATER_EQUAL line_count)
            list(APPEND failures "no stdout line ${k}")
            continue()
        endif()
        list(GET out_lines ${k0} line)
        string(REPLACE "." ";" keys "${path}")
        string(JSON got ERROR_VARIABLE json_error GET "${line}" ${keys})
        if(json_error)
            list(APPEND failures "line ${k} has no ${path}")
        elseif(NOT got STREQUAL want)
            list(APPEND failures "line ${k} ${path} is '${got}', expected '${want}'")
        endif()
    else()
        list(APPEND failures "unknown check: ${check}")
    endif()
endforeach()

if(failures)
    string(REPLACE ";" "\n  " report "${failures}")
    message(FATAL_ERROR "${SCRIPT}:\n  ${report}\n--- stdout\n${out}\n--- stderr\n${err}")
endif()
