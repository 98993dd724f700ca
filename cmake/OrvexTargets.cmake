# Helpers that define the engine's libraries, test programs, tools and benchmarks.
# Sources are found by globbing, so adding a file needs no edit here.

# orvex_add_library(<target> DIRS <dir>... [DEPS <engine lib>...] [LIBS <other lib>...]
#                   [EXCLUDE_REGEX <re>])
# A static library of every .cpp/.c under the folders, test files (*Tests.cpp) excluded.
# DEPS are engine libraries (linked whole, see orvex_link_engine); LIBS are outside libraries.
function(orvex_add_library target)
  cmake_parse_arguments(ARG "" "EXCLUDE_REGEX" "DIRS;DEPS;LIBS" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "Tests\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "Fuzz[A-Za-z0-9]*\\.cpp$")
  if(ARG_EXCLUDE_REGEX)
    list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE_REGEX}")
  endif()
  add_library(${target} STATIC ${srcs})
  target_link_libraries(${target} PUBLIC orvex_build_flags ${ARG_LIBS})
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(${target} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
  endforeach()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ${ORVEX_UNITY_BUILD}
    UNITY_BUILD_BATCH_SIZE ${ORVEX_UNITY_BATCH_SIZE})
endfunction()

# Engine libraries register classes and callbacks from static constructors, so executables
# link them whole; otherwise the linker drops objects nothing refers to by name.
function(orvex_link_engine target)
  foreach(lib IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()

# orvex_add_test_program(<target> DIRS <dir>... LIBS <engine lib>... [EXTRA_LIBS <lib>...]
#                        [EXCLUDE_REGEX <re>])
# One GoogleTest program of every *Tests.cpp under the folders, registered with CTest.
function(orvex_add_test_program target)
  if(NOT ORVEX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "EXCLUDE_REGEX" "DIRS;LIBS;EXTRA_LIBS;SOURCES" ${ARGN})
  find_package(GTest REQUIRED)
  set(srcs ${ARG_SOURCES})
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*Tests.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(ARG_EXCLUDE_REGEX)
    list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE_REGEX}")
  endif()
  add_executable(${target} ${srcs} ${CMAKE_SOURCE_DIR}/Tools/TestSupport/TestMain.cpp)
  orvex_link_engine(${target} ${ARG_LIBS})
  target_link_libraries(${target} PRIVATE orvex_build_flags GTest::gtest GTest::gmock ${ARG_EXTRA_LIBS})
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ${ORVEX_UNITY_BUILD}
    UNITY_BUILD_BATCH_SIZE ${ORVEX_UNITY_BATCH_SIZE})
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES TIMEOUT 900)
endfunction()

# orvex_add_benchmark(<target> SOURCES <file>... LIBS <engine lib>...)
function(orvex_add_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;EXTRA_LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${target} ${ARG_SOURCES})
  orvex_link_engine(${target} ${ARG_LIBS})
  target_link_libraries(${target} PRIVATE orvex_build_flags benchmark::benchmark ${ARG_EXTRA_LIBS})
endfunction()

# orvex_add_fuzzer(<target> SOURCES <file>... LIBS <engine lib>...)
function(orvex_add_fuzzer target)
  if(NOT ORVEX_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  orvex_link_engine(${target} ${ARG_LIBS})
  target_link_libraries(${target} PRIVATE orvex_build_flags)
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()
