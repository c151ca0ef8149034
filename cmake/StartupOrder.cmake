# morvane_link_for_start(<target> [<order file>]): links <target>, a program or library
# started or loaded often (the tool on its way to its first window, the age plugin for
# each file), so that starting it touches little of its
# file: code and data nothing reaches are left out (--gc-sections), the functions it runs
# up to the first paint are laid out together in the order file's order (lld only;
# tools/startup/first_paint_order.py writes the files), and its relative relocations are
# packed into a bitmap (DT_RELR), a much smaller table for the loader to apply. Every
# object is compiled a function to a section (cmake/CompilerFlags.cmake), which is what
# the linker drops and orders. Without an order file or lld, or in a sanitizer build,
# there is no order.
# RELRO and immediate binding stay as for every target.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" MORVANE_HAVE_LLD)
# lld packs from version 15 on; older ones only warn, or pack without marking the need of
# a loader that reads the table, which glibc then refuses to load.
check_linker_flag(CXX "-fuse-ld=lld;LINKER:--fatal-warnings;LINKER:-z,pack-relative-relocs"
                  MORVANE_LLD_PACKS_RELATIVE_RELOCS)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" MORVANE_LINKER_PACKS_RELATIVE_RELOCS)

function(morvane_link_for_start target)
  set(order_file "${ARGV1}")
  target_link_options(${target} PRIVATE "LINKER:--gc-sections")
  if(order_file AND MORVANE_HAVE_LLD AND NOT MORVANE_SANITIZE)
    target_link_options(${target} PRIVATE -fuse-ld=lld "LINKER:--symbol-ordering-file=${order_file}"
                        "LINKER:--no-warn-symbol-ordering")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order_file})
    set(packs ${MORVANE_LLD_PACKS_RELATIVE_RELOCS})
  else()
    set(packs ${MORVANE_LINKER_PACKS_RELATIVE_RELOCS})
  endif()
  if(packs)
    target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
  endif()
endfunction()

# morvane_link_cxx_runtime_in(<target>): links the C++ runtime (libstdc++ and libgcc)
# into <target> instead of loading it at start: a program that starts for each file
# (the age plugin), and the device library it loads, then load no libstdc++.so, whose
# loading and symbol binding is a millisecond of every start. The library keeps its copy
# to itself (its version script exports the entry points only) and no exception crosses
# its C interface. Not in a sanitizer or fuzzing build, whose runtimes replace the
# allocator and must see every C++ allocation.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_LINK_OPTIONS -static-libstdc++ -static-libgcc)
check_cxx_source_compiles("#include <string>\nint main(){ return std::string(\"x\").size() == 1 ? 0 : 1; }"
                          MORVANE_HAVE_STATIC_CXX_RUNTIME)
unset(CMAKE_REQUIRED_LINK_OPTIONS)

function(morvane_link_cxx_runtime_in target)
  if(MORVANE_HAVE_STATIC_CXX_RUNTIME AND NOT MORVANE_SANITIZE AND NOT MORVANE_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
