# Runs a program and checks its exit status and its output (standard output and error together).
#   cmake "-DCOMMAND=<program>;<argument>..." -DEXPECTED_STATUS=<n> "-DEXPECTED_TEXTS=<text>|<text>..."
#         [-DEMPTY_FOLDER=<folder>] -P CheckProgramOutput.cmake
# Each expected text must occur in the output as it stands (no patterns). EMPTY_FOLDER is made
# empty before the run.
if(DEFINED EMPTY_FOLDER)
  file(REMOVE_RECURSE ${EMPTY_FOLDER})
  file(MAKE_DIRECTORY ${EMPTY_FOLDER})
endif()
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(failed FALSE)
if(NOT status STREQUAL EXPECTED_STATUS)
  message(SEND_ERROR "Exit status ${status}, expected ${EXPECTED_STATUS}.")
  set(failed TRUE)
endif()
string(REPLACE "|" ";" texts "${EXPECTED_TEXTS}")
foreach(text IN LISTS texts)
  string(FIND "${output}" "${text}" position)
  if(position EQUAL -1)
    message(SEND_ERROR "Missing from the output: \"${text}\"")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "Output of ${COMMAND}:\n${output}")
endif()
