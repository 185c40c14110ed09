# The Debian package, made by CPack's DEB generator from the install rules:
#   cpack --config <build>/CPackConfig.cmake -B <folder>   ->  tovalix_<version>_amd64.deb
# scripts/release.sh makes it from a fresh build configured with /usr as the prefix and Debian's
# hardening flags; scripts/check-release.sh inspects it and runs lintian.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovalix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tovalix developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "estimated GFR calculator (Japanese equations)")
# Debian's long description, at most 80 columns a line (CPack puts a space before each).
set(CPACK_PACKAGE_DESCRIPTION
"Tovalix estimates the glomerular filtration rate from age, sex, height,
weight, serum creatinine and serum cystatin C by four published equations
(Cockcroft-Gault, the Japanese IDMS-MDRD, the Japanese GFR equation and the
Japanese cystatin C equation), with the body surface area, the uncorrected
values and the CKD stage. The texts are Japanese.

This package holds the desktop calculator (Tovalix, a Qt 6 window) and the
batch calculator for CSV tables of patients (tovalix-batch), which reads and
writes the files Japanese Excel saves.

Tovalix is a calculator, not a diagnosis: every result must be judged by a
qualified clinician.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tovalix developers <developers@tovalix.io>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(TOVALIX_HOMEPAGE_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TOVALIX_HOMEPAGE_URL}")
endif()
# tovalix_<version>_<arch>.deb, as Debian names packages.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are what dpkg-shlibdeps finds the programs linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Installed under /usr with DESTDIR set to the staging folder, so that what is written at install
# time (the desktop entry's Exec) names /usr and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# What Debian's policy asks of the staged tree beyond the install rules (compressed manual pages,
# the copyright file, the changelog): done by a script on the staging folder.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianStaging.cmake)
set(CPACK_TOVALIX_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_TOVALIX_MAINTAINER "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
include(CPack)
