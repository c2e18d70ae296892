# zent_add_test(<name> LABELS <labels...> SOURCES <files...> LIBS <libs...> [TIMEOUT <s>]
#               [ENVIRONMENT <VAR=value...>])
# One GoogleTest executable registered with CTest; every test case inherits the labels.
set(ZENT_TEST_LABELS "" CACHE STRING "Build only the tests that carry one of these labels (empty: all)")
set(ZENT_TEST_SKIP_LABELS "" CACHE STRING "Build no test that carries one of these labels")
if(ZENT_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

function(zent_add_test name)
  if(NOT ZENT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "LABELS;SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  # A build that runs only some labels (the sanitizer presets) builds only the tests it runs.
  if(ZENT_TEST_LABELS)
    set(wanted FALSE)
    foreach(label IN LISTS T_LABELS)
      if(label IN_LIST ZENT_TEST_LABELS)
        set(wanted TRUE)
      endif()
    endforeach()
    if(NOT wanted)
      return()
    endif()
  endif()
  foreach(label IN LISTS T_LABELS)
    if(label IN_LIST ZENT_TEST_SKIP_LABELS)
      return()
    endif()
  endforeach()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  # Test bodies are compiled, not run hot: what they test sits in libraries built with the
  # build's own flags, debug information included. -O1 without debug information takes 40 %
  # of the time -O2 -g does on a test file; a failure still names its file and line.
  # The sanitizer builds (Debug) keep line tables only: enough for their reports' stacks.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1 -g0> $<$<CONFIG:Debug>:-g1>)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    ZENT_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    ZENT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # The discovery script splits list values, so several labels travel as one ("e2e/slow");
  # ctest -L matches labels as regular expressions, so -L slow still finds it.
  string(JOIN "/" labels ${T_LABELS})
  # For the same reason the environment is not a test property: the program runs under env,
  # which also holds for the discovery run.
  if(T_ENVIRONMENT)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR /usr/bin/env ${T_ENVIRONMENT})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT})
endfunction()
