# Runs the client's link check over a target that links a kv_ library (CASE=refused) or only
# a system library (CASE=allowed); the check stops the refused case with a fatal error.
include(${CHECK})
set(dir ${CMAKE_CURRENT_BINARY_DIR}/link_check_${CASE})
file(MAKE_DIRECTORY ${dir})
if(CASE STREQUAL "refused")
  set(extra "add_library(kv_engine INTERFACE)\ntarget_link_libraries(client INTERFACE kv_engine)")
else()
  set(extra "target_link_libraries(client INTERFACE m)")
endif()
file(WRITE ${dir}/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.25)\nproject(check NONE)\ninclude(${CHECK})\n"
     "add_library(client INTERFACE)\n${extra}\ntestclient_check_links(client)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir} -B ${dir}/build RESULT_VARIABLE rc
                OUTPUT_QUIET ERROR_VARIABLE err)
file(REMOVE_RECURSE ${dir})
if(CASE STREQUAL "refused")
  if(rc EQUAL 0 OR NOT err MATCHES "client links kv_engine")
    message(FATAL_ERROR "a kv_ library was let through (${rc}): ${err}")
  endif()
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure refused: ${err}")
endif()
