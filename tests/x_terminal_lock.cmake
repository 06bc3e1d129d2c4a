# The tests in real X terminals run one at a time: each starts an X server
# and a terminal emulator, which together keep a core busy.
foreach(test IN LISTS process_tests_TESTS)
  if(test MATCHES "^[A-Za-z]*UnderX\\.")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK x_terminal)
  endif()
endforeach()
