# Precompiled headers: the standard library's, glm's and the JSON library's headers
# (cmake/precompiled.h) are compiled once per set of compile flags and read by every unit of the
# targets that share those flags, instead of being parsed again in each (with unity builds by
# folder, once per folder). The test programs add gtest and share one of their own, since they
# are compiled at another optimisation level. With GCC only the test programs take them: GCC 12
# loses the system-header rule for precompiled standard headers and reports its optimiser's false
# positives inside libstdc++ (-Warray-bounds, -Wstringop-overflow on "literal" + std::string),
# and the libraries gained little. -DBEACHWORKS_PCH=OFF goes without (a check that every file
# includes what it uses, with -DBEACHWORKS_UNITY=OFF).
option(BEACHWORKS_PCH "Precompile the headers most units read" ON)

# bw_precompiled(target [TESTS] [HEADERS extra...] [REUSE_FROM other]): the target's units read
# the precompiled headers, its own (plus any extra headers) or those of another target compiled
# with the same flags. TESTS: a test program's, precompiled with every compiler.
function(bw_precompiled target)
  cmake_parse_arguments(PCH "TESTS" "REUSE_FROM" "HEADERS" ${ARGN})
  if(NOT BEACHWORKS_PCH OR (NOT PCH_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"))
    return()
  endif()
  if(PCH_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${PCH_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/precompiled.h ${PCH_HEADERS})
  endif()
endfunction()
