# Writes a man page for one program from its own --help texts with help2man, so that the page
# never drifts from the program. For a program with subcommands, each subcommand's --help goes
# into a COMMANDS section. Run as:
#   cmake -DPROGRAM=... -DNAME=... -DSUMMARY=... -DVERSION=... -DHELP2MAN=... -DOUT=...
#         [-DSEE_ALSO=...] -P manpage.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE top RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()

# roff needs backslashes doubled and lines that begin with a dot or a quote escaped.
function(roff_block text out_var)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

set(include "")
# CLI11 lists subcommands under "Subcommands:" (or "SUBCOMMANDS:"), two spaces in, name first.
string(REGEX MATCH "[Ss][Uu][Bb][Cc][Oo][Mm][Mm][Aa][Nn][Dd][Ss]:\n(.*)" commands "${top}")
if(commands)
  string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" names "\n${CMAKE_MATCH_1}")
  set(include "[COMMANDS]\n")
  foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    execute_process(COMMAND ${PROGRAM} ${name} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${PROGRAM} ${name} --help failed (${rc})")
    endif()
    roff_block("${help}" help)
    string(APPEND include ".SS ${name}\n.nf\n${help}\n.fi\n")
  endforeach()
endif()
if(SEE_ALSO)
  string(APPEND include "[SEE ALSO]\n${SEE_ALSO}\n")
endif()
get_filename_component(dir "${OUT}" DIRECTORY)
file(WRITE "${dir}/${NAME}.h2m" "${include}")

execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 "--name=${SUMMARY}"
          "--version-string=${VERSION}" "--include=${dir}/${NAME}.h2m" --output=${OUT} ${PROGRAM}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${PROGRAM} (${rc})")
endif()
