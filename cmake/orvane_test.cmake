# orvane_test(NAME [PREFIX prefix] SOURCES file... LIBRARIES target... [DEFINITIONS def...])
#
# A GoogleTest executable and its tests in CTest, the same way for every
# test target: linked with GoogleTest's main, each test found at build time
# and named PREFIX.Suite.Test when a prefix is given.
function(orvane_test name)
  cmake_parse_arguments(PARSE_ARGV 1 test "" "PREFIX" "SOURCES;LIBRARIES;DEFINITIONS")
  add_executable(${name} ${test_SOURCES})
  target_link_libraries(${name} PRIVATE ${test_LIBRARIES} GTest::gtest GTest::gtest_main)
  if(test_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${test_DEFINITIONS})
  endif()
  # Tests name only the fields of the options they set.
  target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
  if(test_PREFIX)
    gtest_discover_tests(${name} TEST_PREFIX ${test_PREFIX}. DISCOVERY_TIMEOUT 60)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
