# The test client shares nothing with the calculator: a target that names one of the
# calculator's kv_ libraries among its link libraries stops the configure.
function(testclient_check_links)
  foreach(target IN LISTS ARGN)
    get_target_property(libs ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS libs interface)
      if(lib MATCHES "(^|::|[^A-Za-z0-9_])kv_")
        message(FATAL_ERROR "${target} links ${lib}: the test client links nothing of the calculator")
      endif()
    endforeach()
  endforeach()
endfunction()
