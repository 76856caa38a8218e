# Settings shared by every target of the project.

# Warnings are errors for the project's own code in the presets. A plain configure (a Release
# build among them) leaves them warnings: g++ 12 reports a false -Wrestrict deep inside
# libstdc++ at -O3.
option(QM_WERROR "Treat warnings as errors" OFF)
set(QM_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(QM_WERROR)
  list(APPEND QM_WARNINGS -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 reports moves of std::variant members as uninitialised reads (false positives).
  list(APPEND QM_WARNINGS -Wno-maybe-uninitialized)
endif()

# The JSON reader and the records it fills run markedly faster at -O3: the codec library, the
# model and the programs that read a whole snapshot through them take QM_HOT_OPTIONS in the
# optimised build with debug information (Release is -O3 already). g++ 12's false -Wrestrict
# at -O3 is left out for them.
set(QM_HOT_OPTIONS $<$<CONFIG:RelWithDebInfo>:-O3>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QM_HOT_OPTIONS -Wno-restrict)
endif()

# Debug information is line tables by default, compressed: enough for debuggers' stacks and
# sanitizer reports, where full information for the Asio and Beast test programs runs to
# several hundred megabytes each (mostly their function names). -DQM_DEBUG_INFO=2 gives full
# information. -pipe keeps the assembler's intermediate files off the temporary folder.
set(QM_DEBUG_INFO 1 CACHE STRING "Debug information level (-g<level>)")
add_compile_options(-g${QM_DEBUG_INFO} -gz -pipe)
add_link_options(-gz)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # libstdc++ 12 hides <expected> behind a concepts level that clang 16 implements but does not
  # advertise; clang 16 compiles the header correctly once told.
  add_compile_definitions(__cpp_concepts=202002L)
  add_compile_options(-Wno-macro-redefined -Wno-builtin-macro-redefined)
endif()

if(QM_FUZZ)
  # Every library under a fuzz target is built with coverage and the sanitizers; undefined
  # behaviour stops the run like a crash instead of only being printed.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
endif()

if(QM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  # Most of an instrumented program is the sanitizers' per-check records and the relocations
  # that point into them: packed relative relocations take a few bytes where each took 24.
  add_link_options(-fsanitize=address,undefined -Wl,-z,pack-relative-relocs)
endif()

# Test programs that run media (GStreamer pipelines and WebRTC connections) give the leak checker
# the suppressions of client/media/tests/lsan.supp: GLib's allocations at load, the sound server's
# client, and OpenSSL's per-thread state of GStreamer's DTLS threads still parked at exit. The
# suppressions need the slow unwinding. qm_test(... ${QM_MEDIA_TEST_ENV}).
if(QM_SANITIZE)
  set(QM_MEDIA_TEST_ENV
      ENV LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/client/media/tests/lsan.supp:fast_unwind_on_malloc=0)
endif()

# The core's libraries are static. A sanitizer build makes them shared: each of its test
# programs would otherwise carry its own instrumented copy of the whole core, several hundred
# megabytes apiece and more than a CI machine's disk holds together.
set(QM_LIBRARY_TYPE STATIC CACHE STRING "Type of the core's libraries: STATIC or SHARED")
set_property(CACHE QM_LIBRARY_TYPE PROPERTY STRINGS STATIC SHARED)
if(QM_LIBRARY_TYPE STREQUAL "SHARED")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
elseif(NOT QM_LIBRARY_TYPE STREQUAL "STATIC")
  message(FATAL_ERROR "QM_LIBRARY_TYPE is STATIC or SHARED, not ${QM_LIBRARY_TYPE}")
endif()

if(QM_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  # g++ warns at every std::atomic_thread_fence, which the sanitizer does not model. Asio
  # orders its handler hand-offs and reference counts with such fences; a report they would
  # have prevented has its frames inside Asio (cmake/tsan-suppressions.txt).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
  add_link_options(-fsanitize=thread)
endif()

# Beast and Asio translation units need 2-3 GB of compiler memory each: they go into a pool
# of their own so that a full parallel build fits in the machine. Lower it when several builds
# share one machine.
set(QM_HEAVY_JOBS 3 CACHE STRING "Beast and Asio translation units compiled at once")
set_property(GLOBAL APPEND PROPERTY JOB_POOLS heavy=${QM_HEAVY_JOBS})
# Linking a sanitizer build's test programs takes up to 2 GB each: a few at a time.
set(QM_LINK_JOBS 4 CACHE STRING "Programs linked at once")
set_property(GLOBAL APPEND PROPERTY JOB_POOLS link=${QM_LINK_JOBS})
set(CMAKE_JOB_POOL_LINK link)

# qm_expose_folder(<target> <PUBLIC|PRIVATE> <folder>...): the target's sources include the
# headers of each folder as "<folder name>/<file>.hpp", and nothing else of the tree through
# it: the folders are linked into an include directory of the target's own in the build tree.
function(qm_expose_folder target scope)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${ARGN})
    get_filename_component(leaf ${folder} NAME)
    file(CREATE_LINK ${folder} ${root}/${leaf} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# qm_library(<name> SOURCES ... DEPS ...): a library of the core (QM_LIBRARY_TYPE) with the
# project's warnings. Its headers are included as "<module>/<file>.hpp", <module> being the
# folder of its CMakeLists.txt, and that folder is all it exposes: a module reaches the headers
# of the libraries it links, and a header of one it does not link fails to compile.
function(qm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # Headers only.
    add_library(${name} INTERFACE)
    qm_expose_folder(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} ${QM_LIBRARY_TYPE} ${ARG_SOURCES})
  qm_expose_folder(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QM_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# qm_test(<name> SOURCES ... DEPS ... [WRAPPER cmd...] [ENV VAR=value...]): a GoogleTest
# program registered with CTest. With WRAPPER the whole program is one CTest test run under that
# command (a test that starts its own session bus or display). ENV sets variables for each test.
function(qm_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;WRAPPER;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QM_WARNINGS})
  # Test support: "tests/support/<file>.hpp" and the probe runner "probe/run_probe.hpp".
  qm_expose_folder(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools/probe)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ARG_WRAPPER)
    add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "${ARG_ENV}")
endfunction()
