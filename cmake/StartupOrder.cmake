# morvane_link_in_start_order(<target> <order file>): links <target> with the functions it
# runs up to the tool's first paint laid out together, in the order file's order
# (tools/startup/first_paint_order.py writes the files). The start then pages in a few
# stretches of the file instead of touching nearly all of it. Needs lld (the GNU linker
# has no ordering option); without it, or in a sanitizer build, the target links as
# before. Every object is compiled a function to a section (cmake/CompilerFlags.cmake),
# which is what the linker orders.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" MORVANE_HAVE_LLD)

function(morvane_link_in_start_order target order_file)
  if(NOT MORVANE_HAVE_LLD OR MORVANE_SANITIZE)
    return()
  endif()
  target_link_options(${target} PRIVATE -fuse-ld=lld "LINKER:--symbol-ordering-file=${order_file}"
                      "LINKER:--no-warn-symbol-ordering")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order_file})
endfunction()

# morvane_pack_relative_relocs(<target>): the target's relative relocations packed into a
# bitmap (DT_RELR), a much smaller table for the loader to read and apply at every start.
# RELRO and immediate binding stay as for every target.
function(morvane_pack_relative_relocs target)
  get_target_property(options ${target} LINK_OPTIONS)
  if(options MATCHES "-fuse-ld=lld")
    # lld from version 15 on; older ones pack without marking the need of a loader that
    # reads the table, which glibc then refuses to load.
    check_linker_flag(CXX "-fuse-ld=lld;LINKER:--fatal-warnings;LINKER:-z,pack-relative-relocs"
                      MORVANE_LLD_PACKS_RELATIVE_RELOCS)
    if(MORVANE_LLD_PACKS_RELATIVE_RELOCS)
      target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
    endif()
    return()
  endif()
  check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" MORVANE_LINKER_PACKS_RELATIVE_RELOCS)
  if(MORVANE_LINKER_PACKS_RELATIVE_RELOCS)
    target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
  endif()
endfunction()
