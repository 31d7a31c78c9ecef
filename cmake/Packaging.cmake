# A Debian package of the whole kit: `cpack -G DEB` in a build directory, or
# `cmake --build build --target package`.
#
# One package, not one per install component: the tools and the viewer need
# the library at exactly the version they were built with, and a split would
# pin three packages to each other for one 1 MB library. The components still
# serve `cmake --install --component`.
set(TESSRA_PACKAGE_MAINTAINER "Tessra maintainers <maintainers@tessra.example.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessra)
set(CPACK_PACKAGE_VENDOR "Tessra")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GigE Vision camera library, command-line tool and viewer")
set(CPACK_PACKAGE_DESCRIPTION "\
libtessra finds GigE Vision cameras on every network adapter, controls them
over GVCP, shows their settings as named attributes and receives their image
streams into application buffers. The package holds the shared library with
its C header, pkg-config and CMake files, the tessra command-line tool, the
tessra-camsim simulated camera and the Orvisto viewer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Release packages carry no debug sections.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSRA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Depends from what the binaries link (libc, libstdc++, Qt, libtiff),
# through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file and the ldconfig trigger, so the library is found after install.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

include(CPack)
