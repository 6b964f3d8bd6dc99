# `ozrith --replay`: a game played headless leaves its record; replayed headless, the record ends
# in the same game (score, rerolls, board), the player's data folder is left as it was, and a
# file that is no record is refused in one line.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(WRITE ${WORKDIR}/play.txt "frames 2\ntap button:Play\nuntil PLAY\nautoplay 12\nuntil PLAY\ndump\n")
execute_process(
    COMMAND ${OZRITH} --headless --seed 77 --data-dir ${WORKDIR}/data --script ${WORKDIR}/play.txt
    RESULT_VARIABLE code OUTPUT_VARIABLE played ERROR_VARIABLE err TIMEOUT 600)
if(NOT code EQUAL 0 OR NOT EXISTS ${WORKDIR}/data/record.dat)
    message(FATAL_ERROR "the game did not play or left no record.dat (${code}): ${err}")
endif()
file(SHA256 ${WORKDIR}/data/record.dat before)

function(last_line text out)
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REGEX REPLACE ".*\n" "" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

execute_process(
    COMMAND ${OZRITH} --headless --replay ${WORKDIR}/data/record.dat --speed 4
    RESULT_VARIABLE code OUTPUT_VARIABLE replayed ERROR_VARIABLE err TIMEOUT 600)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "the replay failed (${code}): ${err}")
endif()
last_line("${played}" a)
last_line("${replayed}" b)
foreach(member score rerolls board)
    string(JSON left GET "${a}" ${member})
    string(JSON right GET "${b}" ${member})
    if(NOT left STREQUAL right)
        message(FATAL_ERROR "the replay's ${member} is ${right}, the game's was ${left}")
    endif()
endforeach()
file(SHA256 ${WORKDIR}/data/record.dat after)
if(NOT before STREQUAL after OR EXISTS ${WORKDIR}/data/records.dat)
    message(FATAL_ERROR "the replay wrote into the player's data folder")
endif()

execute_process(
    COMMAND ${OZRITH} --headless --replay ${WORKDIR}/data/session.dat
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT code EQUAL 2 OR NOT err MATCHES "session.dat is not a record: ")
    message(FATAL_ERROR "a file that is no record gave ${code}: ${err}")
endif()
