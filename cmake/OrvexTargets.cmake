# Helpers that define the engine's libraries, test programs, tools and benchmarks.
# Sources are found by globbing, so adding a file needs no edit here.

# orvex_add_library(<target> DIRS <dir>... SUMMARY "<what lives there>" PUBLIC_HEADERS [<path>...]
#                   [EXCLUDE_DIRS <dir>...]
#                   [MODULE] [DEPS <engine lib>...] [LIBS <other lib>...] [EXCLUDE_REGEX <re>]
#                   [TEST_SUPPORT_OF <engine lib>])
# A static library of every .cpp/.c under the folders and their subfolders, except the excluded
# folders (another library's) and the Testing folders (test support); test files (*Tests.cpp) and
# fuzz targets are left out. EXCLUDE_REGEX leaves out the sources and headers whose paths match.
# DEPS are engine libraries (linked whole, see orvex_link_engine); LIBS are outside libraries.
# PUBLIC_HEADERS names the headers its dependants may include, as files, folders (their headers and
# those of their subfolders) or "<folder>/*" (the folder's own headers): from the repository root,
# and none at all when the keyword stands alone. They are visible to the library and to what links
# it, and to nothing else (orvex_add_include_view). Every other header of the library is private:
# only the library and the targets of its own CMakeLists.txt (its test program) see it.
# MODULE makes the library one of the engine's modules: the player links every module through the
# group orvex_engine_modules, so a module stands below the player and links nothing above it.
# SUMMARY says in a phrase what the library holds: CONTRIBUTING.md's layout table is written from it
# (Tools/LayerCheck/architecture_tables.py; every build records it in
# build/<preset>/orvex_library_summaries.txt).
# TEST_SUPPORT_OF makes the library the test support of another (one defined in the same
# CMakeLists.txt): what links it sees that library's private headers too, for its headers'
# sake, and the layer check still refuses a test that includes one of them itself.
function(orvex_add_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "MODULE" "EXCLUDE_REGEX;TEST_SUPPORT_OF;SUMMARY"
                        "DIRS;EXCLUDE_DIRS;PUBLIC_HEADERS;PRIVATE_HEADERS;DEPS;LIBS")
  if(DEFINED ARG_PRIVATE_HEADERS)
    message(FATAL_ERROR "orvex_add_library(${target}): PRIVATE_HEADERS is gone: a header is private unless "
                        "PUBLIC_HEADERS names it")
  endif()
  if(NOT DEFINED ARG_PUBLIC_HEADERS AND NOT "PUBLIC_HEADERS" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "orvex_add_library(${target}): PUBLIC_HEADERS names the headers its dependants may "
                        "include (the keyword alone: none); every other header is private")
  endif()
  orvex_collect_files(srcs DIRS ${ARG_DIRS} EXCLUDE_DIRS ${ARG_EXCLUDE_DIRS} PATTERNS *.cpp *.c)
  orvex_collect_files(headers DIRS ${ARG_DIRS} EXCLUDE_DIRS ${ARG_EXCLUDE_DIRS} PATTERNS *.h *.inc *.def)
  list(FILTER srcs EXCLUDE REGEX "Tests\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "/Fuzz[A-Za-z0-9]*\\.cpp$")
  set(excluded)
  if(ARG_EXCLUDE_REGEX)
    foreach(file IN LISTS srcs headers)
      if(file MATCHES "${ARG_EXCLUDE_REGEX}")
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
        list(APPEND excluded ${relative})
      endif()
    endforeach()
    list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE_REGEX}")
    list(FILTER headers EXCLUDE REGEX "${ARG_EXCLUDE_REGEX}")
  endif()
  set(public_headers)
  foreach(path IN LISTS ARG_PUBLIC_HEADERS)
    # A path that is gone shows nothing; the layer check names it.
    set(matching ${headers})
    if(path MATCHES "/\\*$")
      string(REGEX REPLACE "/\\*$" "" folder "${path}")
      list(FILTER matching INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/[^/]+$")
    else()
      list(FILTER matching INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${path}(/|$)")
    endif()
    list(APPEND public_headers ${matching})
  endforeach()
  list(REMOVE_DUPLICATES public_headers)
  set(private_headers ${headers})
  if(public_headers)
    list(REMOVE_ITEM private_headers ${public_headers})
  endif()
  add_library(${target} STATIC ${srcs})
  target_link_libraries(${target} PUBLIC orvex_build_flags ${ARG_LIBS})
  orvex_link_whole(${target} PUBLIC ${ARG_DEPS})
  orvex_add_include_view(${target} PUBLIC ${public_headers})
  orvex_add_private_view(${target} ${private_headers})
  if(ARG_TEST_SUPPORT_OF)
    set(supported ${CMAKE_BINARY_DIR}/include/${ARG_TEST_SUPPORT_OF}.private)
    target_include_directories(${target} PUBLIC ${supported})
    target_compile_options(${target} PUBLIC -ffile-prefix-map=${supported}/=)
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ${ORVEX_UNITY_BUILD}
    UNITY_BUILD_BATCH_SIZE ${ORVEX_UNITY_BATCH_SIZE})
  if(ARG_MODULE)
    set_property(GLOBAL APPEND PROPERTY ORVEX_MODULE_LIBRARIES ${target})
  endif()
  # For the layering check: what each library holds, hides and links.
  orvex_manifest_folders(folders ${srcs} ${headers})
  list(JOIN ARG_DEPS "," deps)
  list(JOIN ARG_PUBLIC_HEADERS "," public)
  list(JOIN excluded "," excluded)
  file(RELATIVE_PATH home ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(module 0)
  if(ARG_MODULE)
    set(module 1)
  endif()
  set_property(GLOBAL APPEND PROPERTY ORVEX_LIBRARY_MANIFEST
               "library ${target} dirs=${folders} deps=${deps} public=${public} module=${module} cmake=${home} excluded=${excluded} supports=${ARG_TEST_SUPPORT_OF}")
  # The summary may hold semicolons, which a CMake list would split at.
  string(ASCII 31 semicolon)
  string(REPLACE ";" "${semicolon}" summary "${ARG_SUMMARY}")
  set_property(GLOBAL APPEND PROPERTY ORVEX_LIBRARY_SUMMARIES "${target}\t${summary}")
endfunction()

# The folders (from the repository root, comma-separated) that hold the files.
function(orvex_manifest_folders var)
  set(folders)
  foreach(file IN LISTS ARGN)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
    get_filename_component(folder ${relative} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  list(JOIN folders "," folders)
  set(${var} "${folders}" PARENT_SCOPE)
endfunction()

# orvex_collect_files(<var> DIRS <dir>... [EXCLUDE_DIRS <dir>...] PATTERNS <glob>...)
# The files under the folders (recursively) that match the patterns, without those under the
# excluded folders or in a Testing folder.
function(orvex_collect_files var)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE_DIRS;PATTERNS" ${ARGN})
  set(found)
  foreach(dir IN LISTS ARG_DIRS)
    foreach(pattern IN LISTS ARG_PATTERNS)
      file(GLOB_RECURSE matches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/${pattern})
      list(APPEND found ${matches})
    endforeach()
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE_DIRS)
    list(FILTER found EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/")
  endforeach()
  list(FILTER found EXCLUDE REGEX "/Testing/")
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# orvex_add_include_view(<target> <scope> <header>...)
# Headers are included by their path from the repository root ("Runtime/Core/Kernel/Memory/Memory.h"),
# but no target sees the repository root: each target gets a folder of links to its own headers,
# at the same paths, and sees the folders of the targets it links. Including another library's
# header without linking it fails to compile.
function(orvex_add_include_view target scope)
  set(view ${CMAKE_BINARY_DIR}/include/${target})
  orvex_make_view(${view} ${ARGN})
  target_include_directories(${target} ${scope} ${view})
  # Log lines and debug information name headers by their repository path, as they do sources.
  target_compile_options(${target} ${scope} -ffile-prefix-map=${view}/=)
endfunction()

# orvex_add_private_view(<target> <header>...)
# The library's private headers, in a view of their own: the library sees it, and so do the other
# targets defined in the library's CMakeLists.txt (its test program); a dependant elsewhere does
# not, so including one from outside fails to compile.
function(orvex_add_private_view target)
  set(view ${CMAKE_BINARY_DIR}/include/${target}.private)
  orvex_make_view(${view} ${ARGN})
  if(NOT ARGN)
    return()
  endif()
  set(own "$<STREQUAL:$<TARGET_PROPERTY:SOURCE_DIR>,${CMAKE_CURRENT_SOURCE_DIR}>")
  target_include_directories(${target} PRIVATE ${view} INTERFACE "$<${own}:${view}>")
  target_compile_options(${target} PRIVATE -ffile-prefix-map=${view}/= INTERFACE "$<${own}:-ffile-prefix-map=${view}/=>")
endfunction()

# A folder of links to the headers at their paths from the repository root.
function(orvex_make_view view)
  file(REMOVE_RECURSE ${view})
  foreach(header IN LISTS ARGN)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
    get_filename_component(folder ${view}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${view}/${relative} SYMBOLIC)
  endforeach()
  file(MAKE_DIRECTORY ${view})
endfunction()

# The test support headers (every Testing folder and Tools/TestSupport), visible to test programs,
# benchmarks and fuzz targets only.
function(orvex_add_test_support)
  set(headers)
  foreach(root Runtime Platform Classes Scripts)
    file(GLOB_RECURSE matches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*.h)
    list(FILTER matches INCLUDE REGEX "/Testing/")
    list(APPEND headers ${matches})
  endforeach()
  file(GLOB_RECURSE matches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tools/TestSupport/*.h)
  list(APPEND headers ${matches})
  add_library(orvex_test_support INTERFACE)
  orvex_add_include_view(orvex_test_support INTERFACE ${headers})
endfunction()

# orvex_add_module_group()
# The group orvex_engine_modules of every library declared MODULE; the player links it. Called once
# every library is defined, before orvex_apply_engine_links.
function(orvex_add_module_group)
  get_property(modules GLOBAL PROPERTY ORVEX_MODULE_LIBRARIES)
  list(SORT modules)
  orvex_add_group(orvex_engine_modules ${modules})
endfunction()

# orvex_add_library_folders(<root>...)
# Adds every folder under the roots that has a CMakeLists.txt while none of the folders above it
# (under the root) has one: a library's folder is found, not listed, and a folder's own
# CMakeLists.txt adds what lies inside it. The order does not matter: links are made at the end
# (orvex_apply_engine_links).
function(orvex_add_library_folders)
  set(found)
  foreach(root IN LISTS ARGN)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt)
    foreach(list IN LISTS lists)
      get_filename_component(folder ${list} DIRECTORY)
      list(APPEND found ${folder})
    endforeach()
  endforeach()
  list(SORT found)
  foreach(folder IN LISTS found)
    set(inside FALSE)
    foreach(other IN LISTS found)
      string(FIND "${folder}/" "${other}/" at)
      if(at EQUAL 0 AND NOT other STREQUAL folder)
        set(inside TRUE)
        break()
      endif()
    endforeach()
    if(NOT inside)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_BINARY_DIR}/${folder})
    endif()
  endforeach()
endfunction()

# Writes what each library holds and links to <file>, one line per library, group or program:
#   library <target> dirs=<folder>,... deps=<dep>,... public=<path>,... module=<0|1> cmake=<folder>
#           excluded=<file>,... (the files under its folders that EXCLUDE_REGEX leaves to programs)
#           supports=<library whose test support it is, or nothing>
#   group <name> <member>,<member>...
#   program <target> dirs=<folder>,... deps=<dep>,... tests=<0|1> cmake=<folder> files=<source>,...
# Programs are every executable of the build: their sources' folders and the engine libraries
# they link (test programs link the test support).
function(orvex_write_library_manifest file)
  get_property(lines GLOBAL PROPERTY ORVEX_LIBRARY_MANIFEST)
  orvex_collect_executables(programs ${CMAKE_SOURCE_DIR})
  foreach(program IN LISTS programs)
    get_target_property(sources ${program} SOURCES)
    get_target_property(source_dir ${program} SOURCE_DIR)
    set(files)
    set(relatives)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${source})
        set(source ${source_dir}/${source})
      endif()
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
      if(NOT relative MATCHES "^\\.\\.")
        list(APPEND files ${source})
        list(APPEND relatives ${relative})
      endif()
    endforeach()
    orvex_manifest_folders(folders ${files})
    list(JOIN relatives "," relatives)
    get_target_property(deps ${program} ORVEX_ENGINE_DEPS)
    if(NOT deps)
      set(deps)
    endif()
    list(REMOVE_DUPLICATES deps)
    list(JOIN deps "," deps)
    get_target_property(links ${program} LINK_LIBRARIES)
    set(tests 0)
    if(links AND "orvex_test_support" IN_LIST links)
      set(tests 1)
    endif()
    file(RELATIVE_PATH home ${CMAKE_SOURCE_DIR} ${source_dir})
    list(APPEND lines "program ${program} dirs=${folders} deps=${deps} tests=${tests} cmake=${home} files=${relatives}")
  endforeach()
  list(JOIN lines "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()

# The executables defined in the folder and the folders below it.
function(orvex_collect_executables var folder)
  set(result)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND result ${target})
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    orvex_collect_executables(found ${subfolder})
    list(APPEND result ${found})
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# orvex_add_all_libraries_target(<name>)
# A target that builds every library orvex_add_library defined (the Release leg of CI builds it
# with the benchmarks, so that the optimiser's warnings fail there too).
function(orvex_add_all_libraries_target name)
  get_property(lines GLOBAL PROPERTY ORVEX_LIBRARY_MANIFEST)
  add_custom_target(${name})
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 kind)
    list(GET fields 1 library)
    if(kind STREQUAL "library" AND TARGET ${library})
      add_dependencies(${name} ${library})
    endif()
  endforeach()
endfunction()

# Engine libraries register classes and callbacks from static constructors, so executables
# link them whole; otherwise the linker drops objects nothing refers to by name. A group
# (orvex_add_group) links its members whole itself.
#
# A library linked whole twice defines everything twice, and CMake repeats a library on the link
# line when one listed before it is needed by one listed after it. So a library that another one of
# the target's engine libraries already brings (directly or through its own) is not linked again:
# callers list what they use, in any order. Which libraries bring which is known only once every
# library is defined, so the links are recorded here and made by orvex_apply_engine_links at the
# end of the top-level CMakeLists.txt.
function(orvex_link_whole target scope)
  set_property(TARGET ${target} APPEND PROPERTY ORVEX_ENGINE_DEPS ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ORVEX_PENDING_ENGINE_LINKS "${target}|${scope}")
endfunction()

# The engine libraries the libraries bring with them, not counting themselves (unless another
# one brings them).
function(orvex_engine_deps_closure var)
  set(closure)
  set(pending)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      get_target_property(deps ${lib} ORVEX_ENGINE_DEPS)
      if(deps)
        list(APPEND pending ${deps})
      endif()
    endif()
  endforeach()
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST closure)
      continue()
    endif()
    list(APPEND closure ${lib})
    if(TARGET ${lib})
      get_target_property(deps ${lib} ORVEX_ENGINE_DEPS)
      if(deps)
        list(APPEND pending ${deps})
      endif()
    endif()
  endwhile()
  set(${var} ${closure} PARENT_SCOPE)
endfunction()

function(orvex_apply_engine_links)
  get_property(requests GLOBAL PROPERTY ORVEX_PENDING_ENGINE_LINKS)
  list(REMOVE_DUPLICATES requests)
  foreach(request IN LISTS requests)
    string(REPLACE "|" ";" request "${request}")
    list(GET request 0 target)
    list(GET request 1 scope)
    get_target_property(libs ${target} ORVEX_ENGINE_DEPS)
    if(NOT libs)
      continue()
    endif()
    list(REMOVE_DUPLICATES libs)
    orvex_engine_deps_closure(brought ${libs})
    foreach(lib IN LISTS libs)
      if(lib IN_LIST brought)
        continue()
      endif()
      set(type STATIC_LIBRARY)
      if(TARGET ${lib})
        get_target_property(type ${lib} TYPE)
      endif()
      if(type STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${target} ${scope} ${lib})
      else()
        target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
      endif()
    endforeach()
  endforeach()
endfunction()

function(orvex_link_engine target)
  orvex_link_whole(${target} PRIVATE ${ARGN})
endfunction()

# orvex_add_group(<name> <engine lib>...)
# One name for several engine libraries (a subsystem split in floors): linking the group links
# each of them whole.
function(orvex_add_group name)
  add_library(${name} INTERFACE)
  orvex_link_whole(${name} INTERFACE ${ARGN})
  list(JOIN ARGN "," members)
  set_property(GLOBAL APPEND PROPERTY ORVEX_LIBRARY_MANIFEST "group ${name} ${members}")
endfunction()

# The labels a test program or fuzz target may carry; each names a leg of the test run that runs it.
#   asan       under AddressSanitizer + UBSan in `./dev test` and `./dev asan`: every test program
#              carries it unless its declaration says NO_ASAN "<why not>"
#   tsan       in the short ThreadSanitizer leg of `./dev test` (and in `./dev tsan`)
#   tsan_full  only in `./dev tsan`'s longer run
#   golden     has golden-picture tests ("*Golden*"), which `./dev golden` renews
#   gc_stress  its `<program>_gc_stress` entry (collecting at every 10th allocation) runs in the
#              asan leg too
#   fuzz       a fuzz target's short run (orvex_add_fuzzer gives it; not for test programs)
set(ORVEX_TEST_LABELS asan tsan tsan_full golden gc_stress)

# Every test program and fuzz target writes a line here, and every label a list of its programs
# (orvex_write_test_lists): `dev` reads them instead of keeping lists of its own.
set_property(GLOBAL PROPERTY ORVEX_TEST_PROGRAMS "")

# One build target per label, which builds the programs that carry it: `dev` builds
# orvex_tests_asan and runs `ctest -L '^asan$'` in the asan build, and so on.
foreach(_label IN LISTS ORVEX_TEST_LABELS ITEMS fuzz)
  add_custom_target(orvex_tests_${_label})
endforeach()
add_custom_target(orvex_fuzzers)
add_dependencies(orvex_tests_fuzz orvex_fuzzers)

# orvex_add_test_program(<target> DIRS <dir>... LIBS <engine lib>... [EXTRA_LIBS <lib>...]
#                        [SOURCES <file>...] [EXCLUDE_REGEX <re>]
#                        [LABELS <label>...] [NO_ASAN "<why not>"] [GC_STRESS_EVERY <n>] [GFX_THREADED]
#                        [GFX_METAL] [NO_METAL "<why not>"] [METAL_SKIP <gtest pattern>...])
# One GoogleTest program of every *Tests.cpp under the folders, registered with CTest under its own
# name. It carries the label asan unless NO_ASAN gives the reason it cannot run sanitized (the
# configure step prints it and build/<preset>/orvex_tests.txt keeps it). GC_STRESS_EVERY adds the
# CTest entry <target>_gc_stress, the program again collecting at every n-th script allocation
# (label gc_stress). A program labelled golden (or marked GFX_THREADED) that links
# orvex_gles_test_support also gets the entry <target>_threaded: the program again with the threaded
# device client in front of OpenGL ES; one labelled golden also gets <target>_metal: the program
# again with the Metal device (over Vulkan) in place of OpenGL ES, against the same golden pictures,
# and so does one marked GFX_METAL (its pictures, compared with what the tests expect, are drawn and
# read through the fixture's device), unless NO_METAL gives the reason it cannot; METAL_SKIP names
# tests (GoogleTest patterns) that the Metal run leaves out because they need what the Metal device
# does not do (GPU skinning, compute) or because they examine OpenGL ES itself (the configure step
# prints both).
function(orvex_add_test_program target)
  if(NOT ORVEX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GFX_THREADED;GFX_METAL" "EXCLUDE_REGEX;NO_ASAN;GC_STRESS_EVERY;NO_METAL"
                        "DIRS;LIBS;EXTRA_LIBS;SOURCES;LABELS;METAL_SKIP"
                        ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orvex_add_test_program(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(labels ${ARG_LABELS})
  foreach(label IN LISTS labels)
    if(NOT label IN_LIST ORVEX_TEST_LABELS OR label STREQUAL "gc_stress")
      message(FATAL_ERROR "orvex_add_test_program(${target}): label \"${label}\" is none of: "
                          "tsan tsan_full golden (asan is given unless NO_ASAN says why not; "
                          "gc_stress comes with GC_STRESS_EVERY)")
    endif()
  endforeach()
  if(DEFINED ARG_NO_ASAN)
    if(ARG_NO_ASAN STREQUAL "")
      message(FATAL_ERROR "orvex_add_test_program(${target}): NO_ASAN needs the reason")
    endif()
    message(STATUS "Not under AddressSanitizer: ${target}: ${ARG_NO_ASAN}")
  else()
    list(PREPEND labels asan)
  endif()
  if(ARG_GC_STRESS_EVERY)
    list(APPEND labels gc_stress)
  endif()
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
  orvex_link_test_program(${target} ${ARG_LIBS})
  target_link_libraries(${target} PRIVATE ${ARG_EXTRA_LIBS})
  # Sources named one by one may come from folders no linked library offers: their headers too.
  if(ARG_SOURCES)
    set(headers)
    foreach(source IN LISTS ARG_SOURCES)
      get_filename_component(folder ${source} DIRECTORY)
      file(GLOB found CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.def ${folder}/*.inc)
      list(APPEND headers ${found})
    endforeach()
    list(REMOVE_DUPLICATES headers)
    orvex_add_include_view(${target} PRIVATE ${headers})
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ${ORVEX_UNITY_BUILD}
    UNITY_BUILD_BATCH_SIZE ${ORVEX_UNITY_BATCH_SIZE})
  # A test program's own sources are mostly assertion macros, and test sources are half of a build's
  # compile time: unoptimised, a jumbo file of them compiles in a third of its time at -O1 with
  # clang's sanitizers and in three fifths with GCC, and the tests run as fast (the code they test is
  # the libraries', which keep the build's own optimisation).
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  set(test_labels ${labels})
  list(REMOVE_ITEM test_labels gc_stress)
  set_tests_properties(${target} PROPERTIES TIMEOUT 900 LABELS "${test_labels}")
  # A golden-picture program on the OpenGL ES device runs a second time with the threaded client in
  # front of the device (its fixture reads ORVEX_TEST_GFX_THREADED), in the unsanitized builds.
  if(("golden" IN_LIST ARG_LABELS OR ARG_GFX_THREADED) AND "orvex_gles_test_support" IN_LIST ARG_LIBS
     AND NOT ORVEX_SANITIZE)
    add_test(NAME ${target}_threaded COMMAND ${target} --gtest_brief=1)
    if("golden" IN_LIST ARG_LABELS)
      set(threaded_labels golden)
    else()
      set(threaded_labels "")
    endif()
    set_tests_properties(${target}_threaded PROPERTIES ENVIRONMENT "ORVEX_TEST_GFX_THREADED=1" TIMEOUT 900
                         LABELS "${threaded_labels}")
  endif()
  # A golden-picture program runs once more on the Metal device (its fixture reads
  # ORVEX_TEST_GFX_METAL), against the OpenGL ES device's golden pictures.
  if(DEFINED ARG_NO_METAL)
    if(ARG_NO_METAL STREQUAL "")
      message(FATAL_ERROR "orvex_add_test_program(${target}): NO_METAL needs the reason")
    endif()
    message(STATUS "Not on the Metal device: ${target}: ${ARG_NO_METAL}")
  elseif(("golden" IN_LIST ARG_LABELS OR ARG_GFX_METAL) AND "orvex_gles_test_support" IN_LIST ARG_LIBS
         AND NOT ORVEX_SANITIZE)
    set(metal_arguments --gtest_brief=1)
    if(ARG_METAL_SKIP)
      list(JOIN ARG_METAL_SKIP ":" metal_skipped)
      message(STATUS "Tests not on the Metal device: ${target}: ${metal_skipped}")
      list(APPEND metal_arguments "--gtest_filter=-${metal_skipped}")
    endif()
    add_test(NAME ${target}_metal COMMAND ${target} ${metal_arguments})
    set_tests_properties(${target}_metal PROPERTIES ENVIRONMENT "ORVEX_TEST_GFX_METAL=1" TIMEOUT 900 LABELS golden)
  endif()
  if(ARG_GC_STRESS_EVERY)
    add_test(NAME ${target}_gc_stress COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target}_gc_stress PROPERTIES ENVIRONMENT "KESTRO_GC_STRESS=${ARG_GC_STRESS_EVERY}" TIMEOUT 900
                         LABELS gc_stress)
  endif()
  foreach(label IN LISTS labels)
    add_dependencies(orvex_tests_${label} ${target})
  endforeach()
  list(JOIN labels "," joined)
  set(line "test ${target} ${joined}")
  if(DEFINED ARG_NO_ASAN)
    string(APPEND line " no-asan: ${ARG_NO_ASAN}")
  endif()
  set_property(GLOBAL APPEND PROPERTY ORVEX_TEST_PROGRAMS "${line}")
endfunction()

# orvex_link_test_program(<target> <engine lib>...)
# What a test program sees and links besides its own sources: the engine libraries whole (and so
# their public headers; the private ones only for a program defined beside its library), the build
# flags, the test support headers and GoogleTest. The private-header probes (Tools/LayerCheck) are
# made with it, so they see what a test program sees.
function(orvex_link_test_program target)
  find_package(GTest REQUIRED)
  orvex_link_engine(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE orvex_build_flags orvex_test_support GTest::gtest GTest::gmock)
endfunction()

# orvex_write_test_lists(<folder>)
# <folder>/orvex_tests.txt: one line per test program ("test <name> <label>,<label>... [no-asan:
# <why>]") and per fuzz target ("fuzz <name> <libFuzzer option>..."); <folder>/tests-<label>.txt:
# the programs that carry the label, one per line.
function(orvex_write_test_lists folder)
  get_property(lines GLOBAL PROPERTY ORVEX_TEST_PROGRAMS)
  list(JOIN lines "\n" text)
  file(WRITE ${folder}/orvex_tests.txt "${text}\n")
  foreach(label IN LISTS ORVEX_TEST_LABELS ITEMS fuzz)
    set(names)
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^[a-z]+ ([^ ]+) ([^ ]*)" _ "${line}")
      string(REPLACE "," ";" line_labels "${CMAKE_MATCH_2}")
      if(label IN_LIST line_labels)
        string(APPEND names "${CMAKE_MATCH_1}\n")
      endif()
    endforeach()
    file(WRITE ${folder}/tests-${label}.txt "${names}")
  endforeach()
endfunction()

# orvex_add_benchmark(<target> SOURCES <file>... LIBS <engine lib>...)
function(orvex_add_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;EXTRA_LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  # Every program names the processor and the processor count it ran with (bench/Support).
  add_executable(${target} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/bench/Support/MachineContext.cpp)
  if(NOT TARGET orvex_benchmarks)
    add_custom_target(orvex_benchmarks)
  endif()
  add_dependencies(orvex_benchmarks ${target})
  orvex_link_benchmark(${target} ${ARG_LIBS})
  target_link_libraries(${target} PRIVATE benchmark::benchmark ${ARG_EXTRA_LIBS})
endfunction()

# orvex_link_benchmark(<target> <engine lib>...)
# What a benchmark sees and links besides its own sources and the benchmark library: the engine
# libraries whole (and so their public headers), the build flags, the test support headers and the
# benchmarks' shared support (ratio tables beside the baselines, the machine they ran on, the
# map-pan scene of the benchmarks that link the map), which has a view of its own. The
# private-header probes (Tools/LayerCheck) are made with it too.
function(orvex_link_benchmark target)
  orvex_link_engine(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE orvex_build_flags orvex_test_support)
  orvex_add_include_view(${target} PRIVATE ${CMAKE_SOURCE_DIR}/bench/Support/BaselineRatios.h
                         ${CMAKE_SOURCE_DIR}/bench/Support/MachineContext.h ${CMAKE_SOURCE_DIR}/bench/Support/MapPanScene.h)
endfunction()

# orvex_add_fuzzer(<target> SOURCES <file>... LIBS <engine lib>... FEEDS "<what>" SEED_FILES "<which>"
#                  [KEYWORDS "<which>"] [SEEDS <dir>] [MAX_LEN <bytes>]
#                  [TIMEOUT <seconds>] [RSS_LIMIT_MB <mb>] [MALLOC_LIMIT_MB <mb>])
# A libFuzzer target (in a build with ORVEX_BUILD_FUZZERS, the asan preset), and its short run as the
# CTest entry <target> with the label fuzz: ORVEX_FUZZ_SECONDS long, from a corpus under
# build/<preset>/corpus/<target> and the seeds. SEEDS defaults to a folder "<target>_seeds" beside the
# first source; MAX_LEN is the largest input (libFuzzer's default: 4 KB or the largest seed). One
# input running past TIMEOUT (10 s) is a hang, saved beside the corpus as a crash input; the process
# and any single allocation are held to 2 GB.
# FEEDS says what the target feeds its input to, SEED_FILES what its seeds are (and which tests replay
# them), KEYWORDS what its dictionary "<target>.dict" beside the first source holds: every build
# records them (build/<preset>/orvex_fuzz_targets.txt), and docs/Testing.md's table of fuzz targets is
# written from them (Tools/LayerCheck/architecture_tables.py).
function(orvex_add_fuzzer target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SEEDS;MAX_LEN;TIMEOUT;RSS_LIMIT_MB;MALLOC_LIMIT_MB;FEEDS;SEED_FILES;KEYWORDS"
                        "SOURCES;LIBS")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orvex_add_fuzzer(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  orvex_record_fuzzer(${target})
  if(NOT ORVEX_BUILD_FUZZERS)
    return()
  endif()
  add_executable(${target} ${ARG_SOURCES})
  orvex_link_engine(${target} ${ARG_LIBS})
  target_link_libraries(${target} PRIVATE orvex_build_flags orvex_test_support)
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(orvex_fuzzers ${target})

  set(seeds)
  if(ARG_SEEDS)
    get_filename_component(seeds ${ARG_SEEDS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT IS_DIRECTORY ${seeds})
      message(FATAL_ERROR "orvex_add_fuzzer(${target}): no seed folder ${seeds}")
    endif()
  else()
    list(GET ARG_SOURCES 0 first)
    get_filename_component(first ${first} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(folder ${first} DIRECTORY)
    if(IS_DIRECTORY ${folder}/${target}_seeds)
      set(seeds ${folder}/${target}_seeds)
    endif()
  endif()
  set(defaults TIMEOUT 10 RSS_LIMIT_MB 2048 MALLOC_LIMIT_MB 2048)
  while(defaults)
    list(POP_FRONT defaults limit value)
    if(NOT DEFINED ARG_${limit})
      set(ARG_${limit} ${value})
    endif()
  endwhile()
  set(options -timeout=${ARG_TIMEOUT} -rss_limit_mb=${ARG_RSS_LIMIT_MB} -malloc_limit_mb=${ARG_MALLOC_LIMIT_MB})
  if(ARG_MAX_LEN)
    list(APPEND options -max_len=${ARG_MAX_LEN})
  endif()
  list(APPEND options -artifact_prefix=${CMAKE_BINARY_DIR}/${target}- ${CMAKE_BINARY_DIR}/corpus/${target} ${seeds})
  add_test(NAME ${target}
    COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${target}>" "-DOPTIONS=${options}"
            -DCORPUS=${CMAKE_BINARY_DIR}/corpus/${target} -DSECONDS=${ORVEX_FUZZ_SECONDS}
            -P ${CMAKE_SOURCE_DIR}/cmake/RunFuzzTarget.cmake)
  set_tests_properties(${target} PROPERTIES LABELS fuzz)
  list(JOIN options " " joined)
  set_property(GLOBAL APPEND PROPERTY ORVEX_TEST_PROGRAMS "fuzz ${target} fuzz ${joined}")
endfunction()

# One line of build/<preset>/orvex_fuzz_targets.txt for the fuzz target of the caller's arguments
# (ARG_*), in every build, fuzz targets built or not: its name, the folder of its declaration, its
# first source, its largest input (0: libFuzzer's default), whether a dictionary lies beside the
# source, and the texts of FEEDS, SEED_FILES and KEYWORDS, separated by tabs.
macro(orvex_record_fuzzer target)
  list(GET ARG_SOURCES 0 _fuzz_first)
  get_filename_component(_fuzz_first ${_fuzz_first} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(_fuzz_folder ${_fuzz_first} DIRECTORY)
  file(RELATIVE_PATH _fuzz_first ${CMAKE_SOURCE_DIR} ${_fuzz_first})
  file(RELATIVE_PATH _fuzz_home ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(_fuzz_dictionary 0)
  if(EXISTS ${_fuzz_folder}/${target}.dict)
    set(_fuzz_dictionary 1)
  endif()
  set(_fuzz_max_len 0)
  if(ARG_MAX_LEN)
    set(_fuzz_max_len ${ARG_MAX_LEN})
  endif()
  set(_fuzz_line "${target}\t${_fuzz_home}\t${_fuzz_first}\t${_fuzz_max_len}\t${_fuzz_dictionary}\t${ARG_FEEDS}\t${ARG_SEED_FILES}\t${ARG_KEYWORDS}")
  # The texts may hold semicolons, which a CMake list would split at.
  string(ASCII 31 _fuzz_semicolon)
  string(REPLACE ";" "${_fuzz_semicolon}" _fuzz_line "${_fuzz_line}")
  set_property(GLOBAL APPEND PROPERTY ORVEX_FUZZ_MANIFEST "${_fuzz_line}")
endmacro()

# Writes the lines of a global list property to <file>, one a line, with the semicolons the lines
# held (kept as ASCII 31 while they stood in a CMake list) given back.
function(orvex_write_property_lines property file)
  get_property(lines GLOBAL PROPERTY ${property})
  list(JOIN lines "\n" text)
  string(ASCII 31 semicolon)
  string(REPLACE "${semicolon}" ";" text "${text}")
  file(WRITE ${file} "${text}\n")
endfunction()

# Writes each library's SUMMARY to <file>, one line per library: its name and the text, separated by a
# tab.
function(orvex_write_library_summaries file)
  orvex_write_property_lines(ORVEX_LIBRARY_SUMMARIES ${file})
endfunction()

# Writes the fuzz targets' declarations to <file>, one line per target (orvex_record_fuzzer).
function(orvex_write_fuzz_manifest file)
  orvex_write_property_lines(ORVEX_FUZZ_MANIFEST ${file})
endfunction()
