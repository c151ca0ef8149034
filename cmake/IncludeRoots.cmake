# Every target has an include root of its own, so that it sees only its own folders and
# those of what it links. Includes are spelled from the source root
# ("platform/base/Utf8.h"); the root ${CMAKE_BINARY_DIR}/include/<target> holds, under each
# folder's path, a link to that source folder. A header of a library that the target does
# not link is then not found, instead of being reached through one shared source root.
#
# morvane_include_root(<target> [FOLDERS <folder>...])
#   FOLDERS are paths from the source root; the default is the folder of the calling
#   CMakeLists.txt. A folder that holds the folders of other targets (the application's
#   own folder) is linked file by file, so that its subfolders stay with their targets.
#   Libraries publish the root, executables and modules keep it to themselves.
function(morvane_include_root target)
  cmake_parse_arguments(arg "" "" "FOLDERS" ${ARGN})
  if(NOT arg_FOLDERS)
    file(RELATIVE_PATH arg_FOLDERS ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Built afresh at every configure, so that a folder a target no longer names is gone.
  file(REMOVE_RECURSE ${root})
  foreach(folder IN LISTS arg_FOLDERS)
    set(source ${PROJECT_SOURCE_DIR}/${folder})
    if(NOT IS_DIRECTORY ${source})
      message(FATAL_ERROR "morvane_include_root(${target}): no folder ${folder}")
    endif()
    file(GLOB subfolders LIST_DIRECTORIES true ${source}/*/CMakeLists.txt)
    if(subfolders)
      file(MAKE_DIRECTORY ${root}/${folder})
      file(GLOB entries CONFIGURE_DEPENDS ${source}/*.h)
      foreach(entry IN LISTS entries)
        get_filename_component(name ${entry} NAME)
        file(CREATE_LINK ${entry} ${root}/${folder}/${name} SYMBOLIC)
      endforeach()
    else()
      get_filename_component(parent ${root}/${folder} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE" OR type STREQUAL "MODULE_LIBRARY")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
