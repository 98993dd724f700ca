# One bounded run of a fuzz target (its CTest entry, see orvex_add_fuzzer):
#   cmake -DPROGRAM=<fuzz target> -DOPTIONS=<libFuzzer options and folders> -DCORPUS=<folder>
#         -DSECONDS=<default length> -P RunFuzzTarget.cmake
# ORVEX_FUZZ_SECONDS in the environment sets another length (`./dev fuzz <target> <seconds>`).
set(seconds ${SECONDS})
if(DEFINED ENV{ORVEX_FUZZ_SECONDS} AND NOT "$ENV{ORVEX_FUZZ_SECONDS}" STREQUAL "")
  set(seconds $ENV{ORVEX_FUZZ_SECONDS})
endif()
# libFuzzer writes what it learns into the first folder, which must exist.
file(MAKE_DIRECTORY ${CORPUS})
get_filename_component(name ${PROGRAM} NAME)
# The target runs in an empty folder of its own: a file or folder left there was written outside
# the memory file system (a "mem:/" path is the local disk's until the memory file system is asked
# for).
set(work ${CORPUS}-work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
message("== ${name} (${seconds} s)")
execute_process(COMMAND ${PROGRAM} -max_total_time=${seconds} ${OPTIONS} RESULT_VARIABLE status
                WORKING_DIRECTORY ${work} OUTPUT_VARIABLE output ERROR_VARIABLE output ECHO_OUTPUT_VARIABLE
                ECHO_ERROR_VARIABLE)
if(NOT status EQUAL 0)
  # The report's first lines again at the end, where a shortened log still shows them.
  string(REGEX MATCH "==[0-9]+==ERROR[^\n]*(\n[^\n]*)?(\n[^\n]*)?(\n[^\n]*)?(\n[^\n]*)?(\n[^\n]*)?" report
         "${output}")
  string(REGEX MATCHALL "(SUMMARY|Test unit written|ERROR: libFuzzer)[^\n]*" lines "${output}")
  list(JOIN lines "\n" lines)
  message(FATAL_ERROR "${name} failed (${status}): the input that failed is saved beside the corpus ${CORPUS}\n"
                      "${report}\n${lines}")
endif()
file(GLOB_RECURSE left RELATIVE ${work} LIST_DIRECTORIES true ${work}/*)
file(REMOVE_RECURSE ${work})
if(left)
  list(JOIN left ", " left)
  message(FATAL_ERROR "${name} wrote into its working folder, outside the memory file system: ${left}")
endif()
