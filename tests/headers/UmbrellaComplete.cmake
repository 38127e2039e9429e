# Checks that the umbrella header LumoraCaptureSettings.h includes every
# public header of the library (every *.h under SOURCE_DIR but *_p.h and the
# umbrella itself), each once, and nothing else.
#
#   cmake -DSOURCE_DIR=<repository>/src -P UmbrellaComplete.cmake

cmake_minimum_required(VERSION 3.18)

if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
set(umbrella ${SOURCE_DIR}/LumoraCaptureSettings.h)

file(GLOB_RECURSE public RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h)
list(FILTER public EXCLUDE REGEX "_p\\.h$")
list(REMOVE_ITEM public LumoraCaptureSettings.h)

file(STRINGS ${umbrella} lines REGEX "^[ \t]*#[ \t]*include")
set(included)
set(problems)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\"[ \t]*$")
    list(APPEND problems "an include other than of a public header by its path in src/ (\"layer/Header.h\"): ${line}")
    continue()
  endif()
  set(header ${CMAKE_MATCH_1})
  if(header IN_LIST included)
    list(APPEND problems "${header} is included twice")
  elseif(NOT header IN_LIST public)
    list(APPEND problems "${header} is not a public header of ${SOURCE_DIR}")
  endif()
  list(APPEND included ${header})
endforeach()
foreach(header IN LISTS public)
  if(NOT header IN_LIST included)
    list(APPEND problems "the public header ${header} is not included")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${umbrella}:\n  ${text}")
endif()
message(STATUS "${umbrella} includes every public header")
