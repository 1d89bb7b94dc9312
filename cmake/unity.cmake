# Unity builds by folder: each folder's sources of a target compile as one translation unit, so
# the headers they share (the engine's, glm, the JSON library, gtest) are read and their
# templates instantiated once per folder instead of once per file: a clean build does about half
# the work. A name in a file's anonymous namespace is therefore visible to the other files of its
# folder: give it a distinct name, or share it from a header. A new source file needs nothing
# here: it joins its folder's unit.
# -DBEACHWORKS_UNITY=OFF compiles file by file (quicker rebuilds while editing one file, and a
# check that every file includes what it uses).
option(BEACHWORKS_UNITY "Compile each folder's sources as one translation unit" ON)

function(bw_unity_by_folder target)
  if(NOT BEACHWORKS_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(file ${sources})
    get_filename_component(path ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    # Generated sources (the version) compile on their own.
    if(path MATCHES "\\.cpp$" AND path MATCHES "^${CMAKE_SOURCE_DIR}/")
      get_filename_component(dir ${path} DIRECTORY)
      file(RELATIVE_PATH group ${CMAKE_SOURCE_DIR} ${dir})
      set_property(SOURCE ${file} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP ${group})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # gcc takes a type in an anonymous namespace (a coroutine's frame, a test fixture) for one in
  # a header once its file is part of a folder's unit, and warns of its linkage; that is intended.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
