# Configures and builds the Qt 6 side of tst_CrossVersion: the library and
# its child program from this source tree, nothing else. With CONFIGURE=OFF,
# BINARY_DIR is a Qt 6 build that exists already, and only its child is
# built.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DCONFIGURE=ON|OFF -DGENERATOR=...
#         -DBUILD_TYPE=... -DCXX_COMPILER=... [-DCXX_COMPILER_LAUNCHER=...]
#         -DQT_DIR=... -P BuildOtherMajor.cmake

set(configure_args
  -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DLUMORA_QT_MAJOR=6
  -DQt6_DIR=${QT_DIR}
  -DLUMORA_BUILD_TESTS=OFF
  -DLUMORA_BUILD_TOOLS=OFF
  -DLUMORA_BUILD_CROSSVERSION_CHILD=ON)
if(CXX_COMPILER_LAUNCHER)
  list(APPEND configure_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CXX_COMPILER_LAUNCHER})
endif()

set(steps build)
if(CONFIGURE)
  set(steps configure build)
elseif(NOT EXISTS ${BINARY_DIR}/CMakeCache.txt)
  message(FATAL_ERROR "LUMORA_CROSSVERSION_QT6_BUILD is ${BINARY_DIR}, which holds no build")
endif()

foreach(step ${steps})
  if(step STREQUAL "configure")
    set(command ${CMAKE_COMMAND} ${configure_args})
  else()
    set(command ${CMAKE_COMMAND} --build ${BINARY_DIR} --target tst_CrossVersion_child)
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The Qt 6 sub-build in ${BINARY_DIR} failed to ${step} "
                        "(${result}):\n${output}")
  endif()
endforeach()
message(STATUS "Qt 6 child built in ${BINARY_DIR}")
