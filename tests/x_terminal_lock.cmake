# The tests in real X terminals, and foot's under sway, run one at a time:
# each starts a display server and a terminal emulator, which together keep
# a core busy.
foreach(test IN LISTS process_tests_TESTS)
  if(test MATCHES "^[A-Za-z]*Under(X|Sway)\\.")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK x_terminal)
  endif()
endforeach()
