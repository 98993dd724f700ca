# Build options shared by every target.

option(ORVEX_UNITY_BUILD "Batch translation units (jumbo build)" ON)
set(ORVEX_UNITY_BATCH_SIZE 12 CACHE STRING "Source files per jumbo translation unit")
set(ORVEX_SANITIZE "" CACHE STRING "Sanitizers to build with: address;undefined, or thread")
option(ORVEX_BUILD_TESTS "Build the test programs" ON)
option(ORVEX_BUILD_BENCHMARKS "Build the benchmarks under bench/" OFF)
option(ORVEX_BUILD_FUZZERS "Build the libFuzzer targets (needs clang)" OFF)
# How long the test run gives each fuzz target (its CTest entry, label fuzz): the one place this is
# said. ORVEX_FUZZ_SECONDS in the environment overrides it for a run (`./dev fuzz <target> <seconds>`).
set(ORVEX_FUZZ_SECONDS 10)
option(ORVEX_WARNINGS_AS_ERRORS "Fail the build on any compiler warning (every preset does)" ON)

find_program(ORVEX_CCACHE ccache)
if(ORVEX_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ORVEX_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVEX_CCACHE})
endif()

# RelWithDebInfo keeps assertions on: tests run with them.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1" CACHE STRING "" FORCE)

add_library(orvex_build_flags INTERFACE)
target_compile_options(orvex_build_flags INTERFACE -Wall -Wextra -Wno-unused-parameter -fno-strict-aliasing)
# A type declared `class` in one header and `struct` in another: clang warns by default, GCC only when
# asked. Asking GCC too makes the everyday build catch what the clang builds (fuzz) would stop on.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(orvex_build_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wmismatched-tags>)
endif()
if(ORVEX_WARNINGS_AS_ERRORS)
  target_compile_options(orvex_build_flags INTERFACE -Werror)
endif()
# GCC 12 at -O3 reports overlapping copies inside std::string's own concatenation
# ("literal" + std::string&&): a known false report of that release, not a fault of the code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(orvex_build_flags INTERFACE -Wno-restrict)
endif()
# Log lines and messages name source files relative to the repository. Headers are reached through
# include views under the build folder, whose own maps (orvex_add_include_view) must come later on
# the command line: the last matching map wins.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
# Every build links with lld when the machine has it: the clang build (asan) links every test
# program, player and fuzz target with whole archives of sanitized, coverage-instrumented libraries,
# and the GCC builds link some ninety programs each; lld takes a fifth to a quarter of the default
# linker's time for the same output.
find_program(ORVEX_LLD ld.lld)
if(ORVEX_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# The lock-free structures compare and swap 16 bytes: clang inlines the instruction only with it.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(orvex_build_flags INTERFACE -mcx16)
endif()
target_link_libraries(orvex_build_flags INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

if(ORVEX_SANITIZE)
  string(REPLACE ";" "," _orvex_san "${ORVEX_SANITIZE}")
  target_compile_options(orvex_build_flags INTERFACE -fsanitize=${_orvex_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(orvex_build_flags INTERFACE -fsanitize=${_orvex_san})
  target_compile_definitions(orvex_build_flags INTERFACE ORVEX_SANITIZER_BUILD=1)
  # Every program (test programs, the players, the tools) of a ThreadSanitizer build keeps the
  # uninstrumented OpenGL ES driver out of the reports; libraries do not compile it.
  if("thread" IN_LIST ORVEX_SANITIZE)
    target_sources(orvex_build_flags INTERFACE
                   "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${CMAKE_SOURCE_DIR}/cmake/ThreadSanitizerSuppressions.cpp>")
  endif()
endif()

# Fuzz targets steer by the coverage of the engine code they call: instrument every library. The
# asan preset builds them beside the test programs from the same library objects; programs without
# libFuzzer get the coverage hooks' empty defaults from the sanitizer runtime. The programs' own
# sources (tests, players, tools) are left uninstrumented: coverage there steers no fuzz target and
# costs a third of their compile time.
if(ORVEX_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVEX_BUILD_FUZZERS needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(orvex_build_flags INTERFACE
                         "$<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>>:-fsanitize=fuzzer-no-link>")
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
