# Warnings and hardening for every target of the project.
include(CheckPIESupported)
check_pie_supported()

option(MORVANE_WERROR "Treat warnings as errors" OFF)
option(MORVANE_SANITIZE "Sanitizer to build with: address, thread or empty" "")

add_compile_options(-Wall -Wextra -fstack-protector-strong)
if(MORVANE_WERROR)
  add_compile_options(-Werror)
endif()
# _FORTIFY_SOURCE needs optimisation to take effect.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_definitions(_FORTIFY_SOURCE=2)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now -Wl,--as-needed)

if(MORVANE_SANITIZE)
  add_compile_options(-fsanitize=${MORVANE_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${MORVANE_SANITIZE})
endif()
