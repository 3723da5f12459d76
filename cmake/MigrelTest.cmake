# migrel_add_test(name SOURCES ... LIBS ...): one GoogleTest program, each test case a CTest test,
# so that `ctest -j` runs them in parallel; every test case gets its own temporary folder.
function(migrel_add_test name)
  if(NOT MIGREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} migrel_test_support GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    # The cases keep the names their suites give them, not a dump of their values.
    NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8")
endfunction()
