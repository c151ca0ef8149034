# Where an install puts things. The program, the device library and the daemon share
# one folder under libexec, because each finds the next beside itself; bin holds the
# commands that a person runs.
include(GNUInstallDirs)
set(MORVANE_LIBEXEC_SUBDIR ${CMAKE_INSTALL_LIBEXECDIR}/morvane)
set(MORVANE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS vkeyd RUNTIME DESTINATION ${MORVANE_LIBEXEC_SUBDIR})
install(TARGETS vkey_skf LIBRARY DESTINATION ${MORVANE_LIBEXEC_SUBDIR})

# vkey and vkey-panel start vkeyd from their own folder, which they learn from the
# path they were started by: bin holds small wrappers that start them in libexec.
function(morvane_install_command target)
  install(TARGETS ${target} RUNTIME DESTINATION ${MORVANE_LIBEXEC_SUBDIR})
  set(NAME ${target})
  file(RELATIVE_PATH LIBEXEC_FROM_PREFIX /prefix /prefix/${MORVANE_LIBEXEC_SUBDIR})
  set(wrapper ${CMAKE_BINARY_DIR}/install-wrappers/${target})
  configure_file(${MORVANE_PACKAGING_DIR}/bin/wrapper.sh.in ${wrapper} @ONLY)
  install(PROGRAMS ${wrapper} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
morvane_install_command(vkey)
if(TARGET vkey-panel)
  morvane_install_command(vkey-panel)
endif()

# The program, morvane and the age plugin read their own folder from /proc/self/exe, so
# a symlink in bin serves: each finds the device library beside its real file. age finds
# its plugin on the PATH by name.
function(morvane_install_linked target)
  install(TARGETS ${target} RUNTIME DESTINATION ${MORVANE_LIBEXEC_SUBDIR})
  file(RELATIVE_PATH from_bin /prefix/${CMAKE_INSTALL_BINDIR}
       /prefix/${MORVANE_LIBEXEC_SUBDIR}/${target})
  install(CODE "
    set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin_dir}\")
    file(CREATE_LINK \"${from_bin}\" \"\${bin_dir}/${target}\" SYMBOLIC)
    message(STATUS \"Installing: \${bin_dir}/${target} -> ${from_bin}\")")
endfunction()
foreach(target MorvaneToolForWBF morvane age-plugin-morvane)
  if(TARGET ${target})
    morvane_install_linked(${target})
  endif()
endforeach()
# The plugin's recipient-v1 program, which the plugin starts from its own folder.
if(TARGET morvane-age-wrap)
  install(TARGETS morvane-age-wrap RUNTIME DESTINATION ${MORVANE_LIBEXEC_SUBDIR})
endif()
# The man pages the build wrote with help2man.
foreach(page morvane age-plugin-morvane)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          OPTIONAL)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/man/zh_CN/morvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1
        OPTIONAL)

# Shell completion of commands, options, plugged serials and record ids, where
# bash-completion loads it on first use.
foreach(command morvane vkey)
  install(FILES ${MORVANE_PACKAGING_DIR}/completion/${command}.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${command})
endforeach()

# The daemon as a user service started on demand through its socket. The service
# names the daemon by its installed path, known only when installing.
set(unit_dir lib/systemd/user)
install(FILES ${MORVANE_PACKAGING_DIR}/systemd/vkeyd.socket DESTINATION ${unit_dir})
install(CODE "
  set(VKEYD_PATH \"\${CMAKE_INSTALL_PREFIX}/${MORVANE_LIBEXEC_SUBDIR}/vkeyd\")
  set(out \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${unit_dir}/vkeyd.service\")
  configure_file(\"${MORVANE_PACKAGING_DIR}/systemd/vkeyd.service.in\" \"\${out}\" @ONLY)
  message(STATUS \"Installing: \${out}\")")

# The machine-wide daemon as a system service under its own account, which sysusers
# makes with the groups of its users and administrators. Installed, not enabled: the
# per-user daemon stays the default until an administrator enables this one.
set(system_unit_dir lib/systemd/system)
install(FILES ${MORVANE_PACKAGING_DIR}/systemd/vkeyd-system.sysusers
        DESTINATION lib/sysusers.d RENAME vkeyd.conf)
install(CODE "
  set(VKEYD_PATH \"\${CMAKE_INSTALL_PREFIX}/${MORVANE_LIBEXEC_SUBDIR}/vkeyd\")
  set(out \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${system_unit_dir}/vkeyd-system.service\")
  configure_file(\"${MORVANE_PACKAGING_DIR}/systemd/vkeyd-system.service.in\" \"\${out}\" @ONLY)
  message(STATUS \"Installing: \${out}\")")

# Desktop entry, AppStream metainfo and the icon in the hicolor sizes.
if(TARGET MorvaneToolForWBF)
  install(FILES ${MORVANE_PACKAGING_DIR}/desktop/MorvaneToolForWBF.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${MORVANE_PACKAGING_DIR}/desktop/MorvaneToolForWBF.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # packaging/icons renders them into the build.
  install(DIRECTORY ${MORVANE_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
endif()

# The PAM module where the system's libpam looks for modules, its man page, and the
# pam-auth-update profile that the administrator enables (it is off by default).
if(TARGET pam_morvane)
  # Debian's libpam looks in the multiarch folder (/usr/lib/x86_64-linux-gnu/security),
  # whatever prefix the build was configured with; the .deb installs under /usr.
  if(CMAKE_LIBRARY_ARCHITECTURE)
    set(pam_dir lib/${CMAKE_LIBRARY_ARCHITECTURE}/security)
  else()
    set(pam_dir ${CMAKE_INSTALL_LIBDIR}/security)
  endif()
  set(MORVANE_PAM_MODULE_DIR ${pam_dir}
      CACHE STRING "Where the PAM module is installed, relative to the prefix")
  install(TARGETS pam_morvane LIBRARY DESTINATION ${MORVANE_PAM_MODULE_DIR})
  install(FILES ${MORVANE_PACKAGING_DIR}/pam/pam_morvane.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
  install(FILES ${MORVANE_PACKAGING_DIR}/pam/morvane DESTINATION ${CMAKE_INSTALL_DATADIR}/pam-configs)
endif()
