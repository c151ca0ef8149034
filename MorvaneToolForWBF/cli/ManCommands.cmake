# Writes a help2man include file whose COMMANDS section holds each command's --help.
# Called with -DMORVANE=<program> -DOUTPUT=<file>.
set(text "[COMMANDS]\n")
foreach(command status pin keypair fingers login-fingers)
  execute_process(COMMAND ${MORVANE} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${MORVANE} ${command} --help failed")
  endif()
  string(REPLACE "\\" "\\\\" help "${help}")
  string(REGEX REPLACE "\n$" "" help "${help}")
  string(APPEND text ".SS ${command}\n.nf\n${help}\n.fi\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
