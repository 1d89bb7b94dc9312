# One CTest entry per test suite of a gtest program (`ctest -R Suite`), each running the
# suite's tests in one process of the program (`--gtest_filter=Suite.*`). One entry per test
# started the program 850 times a build; a start of a sanitized test program costs about a tenth
# of a second (the address sanitizer's shadow memory, an 85 MB program), 80 s of two cores. A
# failing entry's output (`ctest --output-on-failure`) is the suite's gtest log, which names
# each failing test and its messages; one test: `tests/game_tests --gtest_filter=Suite.Test`.
#
# bw_test_suites(target [ENVIRONMENT var=value...]): after each link the program lists its
# tests, and tests/<target>_suites.cmake adds an entry per suite, run in this folder's build
# directory.
function(bw_test_suites target)
  cmake_parse_arguments(SUITES "" "" "ENVIRONMENT" ${ARGN})
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUTPUT=${list_file}
            -DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR} "-DENVIRONMENT=${SUITES_ENVIRONMENT}"
            -P ${CMAKE_SOURCE_DIR}/cmake/test_suites_list.cmake
    BYPRODUCTS ${list_file}
    COMMENT "Test suites of ${target}"
    VERBATIM)
  # Before the first build the program's entry says it is not built yet.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(WRITE ${include_file}
    "if(EXISTS [==[${list_file}]==])\n"
    "  include([==[${list_file}]==])\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
