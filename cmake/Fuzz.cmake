# Fuzz targets, built one way: configure a separate build with Clang and
# -DMORVANE_FUZZ=ON, then build the target `fuzzers` (scripts/fuzz.sh does both and runs
# each target for a while). Everything is compiled with coverage instrumentation and
# AddressSanitizer, so the libraries a target links are explored too.
option(MORVANE_FUZZ "Build the libFuzzer targets (Clang only)" OFF)

if(MORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MORVANE_FUZZ needs Clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzzers)
  # One line per target: its name, then the folders that seed its corpus.
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "")
endif()

# morvane_add_fuzzer(<name> SOURCES <files...> [LIBRARIES <targets...>]
#                    [INCLUDES <dirs...>] [SEEDS <dirs...>])
# Does nothing unless MORVANE_FUZZ is on.
function(morvane_add_fuzzer name)
  if(NOT MORVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES;INCLUDES;SEEDS")
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${arg_INCLUDES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  list(JOIN arg_SEEDS " " seeds)
  file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt "${name} ${seeds}\n")
endfunction()
