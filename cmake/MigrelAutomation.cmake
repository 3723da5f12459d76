# migrel_automation_activation(target PROGID id SWITCH switch): writes "<id>.service" beside the
# built program, the D-Bus activation file that starts it with its automation switch when a
# client creates an object of class <id>. A services folder of a session bus that lists the
# program's folder (or a copy of the file in ~/.local/share/dbus-1/services) activates it.
function(migrel_automation_activation target)
  cmake_parse_arguments(A "" "PROGID;SWITCH" "" ${ARGN})
  set(AUTOMATION_PROGID "${A_PROGID}")
  set(AUTOMATION_EXEC "$<TARGET_FILE:${target}>")
  set(AUTOMATION_SWITCH "${A_SWITCH}")
  configure_file(${PROJECT_SOURCE_DIR}/platform/automation/activation.service.in
    ${CMAKE_CURRENT_BINARY_DIR}/${A_PROGID}.service.in @ONLY)
  file(GENERATE OUTPUT "$<TARGET_FILE_DIR:${target}>/${A_PROGID}.service"
    INPUT ${CMAKE_CURRENT_BINARY_DIR}/${A_PROGID}.service.in)
endfunction()
