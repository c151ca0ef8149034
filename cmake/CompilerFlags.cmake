# Warnings and hardening for every target of the project.
include(CheckPIESupported)
check_pie_supported()

option(MORVANE_WERROR "Treat warnings as errors in our own code" ON)
set(MORVANE_SANITIZE "" CACHE STRING "Sanitizer to build with: address (with undefined), thread or empty")
set_property(CACHE MORVANE_SANITIZE PROPERTY STRINGS "" address thread)

add_compile_options(-Wall -Wextra -fstack-protector-strong)
if(MORVANE_WERROR)
  add_compile_options(-Werror)
endif()
# _FORTIFY_SOURCE needs optimisation to take effect.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_definitions(_FORTIFY_SOURCE=2)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now -Wl,--as-needed)
# A section per function and object, so that a program can leave out what it never
# reaches and lay out its start-up code together (cmake/StartupOrder.cmake). Sanitizer
# builds have no use for either.
if(NOT MORVANE_SANITIZE)
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

# address also checks undefined behaviour, and stops at the first such report so that a
# test cannot pass over one; thread stands alone (it cannot be combined with address).
if(MORVANE_SANITIZE STREQUAL "address")
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(MORVANE_SANITIZE STREQUAL "thread")
  set(sanitize_flags -fsanitize=thread)
elseif(MORVANE_SANITIZE)
  message(FATAL_ERROR "MORVANE_SANITIZE is '${MORVANE_SANITIZE}'; use address, thread or leave it empty")
endif()
# These builds exist to run the tests under the checks, so they stay cheap to build: -O1
# keeps the reports' stacks faithful and -g1 gives the line tables a report needs,
# without the full debug information that makes compiling and linking slow. They come
# after the build type's own -O and -g, so they win.
if(sanitize_flags)
  add_compile_options(${sanitize_flags} -fno-omit-frame-pointer -O1 -g1)
  add_link_options(${sanitize_flags})
endif()

# Code under a sanitizer runs several times slower (ThreadSanitizer most), so every
# test's time limit is scaled by one factor. CMake multiplies the limits it sets; the
# Python harnesses read the same factor from MORVANE_TIME_FACTOR in their environment.
if(MORVANE_SANITIZE STREQUAL "address")
  set(time_factor_default 3)
elseif(MORVANE_SANITIZE STREQUAL "thread")
  set(time_factor_default 6)
else()
  set(time_factor_default 1)
endif()
set(MORVANE_TIME_FACTOR ${time_factor_default} CACHE STRING "Factor applied to every test's time limit")

# morvane_timeout(<var> <seconds>): <seconds> scaled by MORVANE_TIME_FACTOR.
function(morvane_timeout var seconds)
  math(EXPR scaled "${seconds} * ${MORVANE_TIME_FACTOR}")
  set(${var} ${scaled} PARENT_SCOPE)
endfunction()
