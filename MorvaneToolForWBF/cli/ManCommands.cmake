# Writes a help2man include file whose COMMANDS section holds each command's --help.
# Called with -DMORVANE=<program> -DOUTPUT=<file>, and -DNAME=<line> -DSYNOPSIS=<line>
# for a help whose usage line help2man cannot read (the Chinese one): help2man takes
# these sections from here instead.
set(text "")
if(DEFINED NAME)
  string(APPEND text "[NAME]\nmorvane \\- ${NAME}\n[SYNOPSIS]\n.B morvane\n${SYNOPSIS}\n")
endif()
string(APPEND text "[COMMANDS]\n")
foreach(command status keys pin keypair fingers login-fingers)
  execute_process(COMMAND ${MORVANE} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${MORVANE} ${command} --help failed")
  endif()
  string(REPLACE "\\" "\\\\" help "${help}")
  string(REGEX REPLACE "\n$" "" help "${help}")
  string(APPEND text ".SS ${command}\n.nf\n${help}\n.fi\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
