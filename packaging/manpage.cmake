# Writes the man page of one program: its written parts (TEMPLATE) with the options taken from
# the program's own --help texts, each command's too, by vgazine-make-man. Run as:
#   cmake -DPROGRAM=... -DMAKE_MAN=... -DTEMPLATE=... -DVERSION=... -DOUT=... -P manpage.cmake
cmake_minimum_required(VERSION 3.25)

get_filename_component(dir "${OUT}" DIRECTORY)
get_filename_component(name "${OUT}" NAME_WE)
file(MAKE_DIRECTORY ${dir})
set(helps ${dir}/${name}.help)
execute_process(COMMAND ${PROGRAM} --help OUTPUT_FILE ${dir}/${name}.help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()
# CLI11 lists the commands under "Subcommands:", two spaces in, name first.
file(STRINGS ${dir}/${name}.help lines)
set(listing OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^[Ss][Uu][Bb][Cc][Oo][Mm][Mm][Aa][Nn][Dd][Ss]:$")
    set(listing ON)
  elseif(listing AND line MATCHES "^  ([a-z][a-z0-9-]*)")
    set(command ${CMAKE_MATCH_1})
    execute_process(COMMAND ${PROGRAM} ${command} --help OUTPUT_FILE ${dir}/${name}-${command}.help
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${PROGRAM} ${command} --help failed (${rc})")
    endif()
    list(APPEND helps ${dir}/${name}-${command}.help)
  elseif(listing AND line STREQUAL "")
    set(listing OFF)
  endif()
endforeach()

execute_process(COMMAND ${MAKE_MAN} ${TEMPLATE} ${OUT} ${VERSION} ${helps} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vgazine-make-man failed for ${PROGRAM} (${rc})")
endif()
