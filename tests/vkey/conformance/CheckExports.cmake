# Compares the dynamic symbols that LIBRARY defines with the functions HEADER declares,
# plus SKF_GetFuncList and the vendor fingerprint and mnemonic entry points.
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} --dyn-syms --wide ${LIBRARY}
                OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()

# Defined symbols: a section index (Ndx) other than UND, and a name.
set(defined "")
string(REPLACE "\n" ";" lines "${table}")
foreach(line IN LISTS lines)
  if(line MATCHES "^ *[0-9]+: [0-9a-f]+ +[0-9]+ +[A-Z]+ +[A-Z]+ +[A-Z]+ +([0-9A-Z]+) +([^ @]+)")
    if(NOT CMAKE_MATCH_1 STREQUAL "UND")
      list(APPEND defined ${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()

file(STRINGS ${HEADER} prototypes REGEX "^ULONG DEVAPI SKF_")
set(expected SKF_GetFuncList V_FP_GetInfo V_FP_SetAttr V_FP_Register V_FP_StopRegister
    V_FP_GetStatus V_FP_Match V_Mnemonic_GenECCKeyPair V_Mnemonic_RecoverECCKeyPair)
foreach(prototype IN LISTS prototypes)
  string(REGEX MATCH "SKF_[A-Za-z]+" name "${prototype}")
  list(APPEND expected ${name})
endforeach()

list(SORT defined)
list(REMOVE_DUPLICATES defined)
list(SORT expected)
list(LENGTH expected count)
if(NOT count EQUAL 87)
  message(FATAL_ERROR "expected 87 names from ${HEADER}, read ${count}")
endif()
if(NOT defined STREQUAL expected)
  set(extra ${defined})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${defined})
  message(FATAL_ERROR "libSKF.so exports differ.\n  not expected: ${extra}\n  missing: ${missing}")
endif()
message(STATUS "libSKF.so exports exactly the ${count} interface names")
