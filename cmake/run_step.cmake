# run_step.cmake -- for the check scripts: dts_run_step(WHAT COMMAND...) runs
# COMMAND, and fails the script with WHAT and all that COMMAND printed when
# it fails; what it printed is left in `output`.
function(dts_run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()
