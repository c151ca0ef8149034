# `cpack -G DEB` in the build folder builds a .deb of what `cmake --install` lays out;
# its dependencies come from the binaries (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME "morvane-tool")
set(CPACK_PACKAGE_VENDOR "Morvane")
set(CPACK_PACKAGE_VERSION "3.0.0")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Prepare and maintain a USB fingerprint security key")
set(CPACK_PACKAGE_CONTACT "Morvane developers <dev@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The faces the windows draw the layouts' named faces with (platform/toolkit's
# substitution table): the texts are fitted to them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-liberation2")
# age-plugin-morvane is a plugin of age: useful only with it, but the tool runs without.
# On a Wayland desktop the window needs Qt's Wayland platform; without it, it runs through
# XWayland where there is one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "age, qt6-wayland")
# The machine-wide daemon's account and groups are made on install (the unit itself
# is left disabled).
# The PAM profile is offered to pam-auth-update on install and withdrawn on removal.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/deb/postinst
                                       ${PROJECT_SOURCE_DIR}/packaging/deb/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
