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
message("== ${name} (${seconds} s)")
execute_process(COMMAND ${PROGRAM} -max_total_time=${seconds} ${OPTIONS} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${name} failed (${status}): the input that failed is saved beside the corpus ${CORPUS}")
endif()
