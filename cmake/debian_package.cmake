# CPack settings of the Debian package: one binary package of everything installed, for the
# architecture of the build (amd64 natively, i386 with the m32 toolchain).
set(FR_DEBIAN_RELEASE 1)
set(FR_DEBIAN_MAINTAINER "Fault-record browser developers <faultrecord@example.org>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${FR_DEBIAN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fault-record browser plug-in, host, server and sample data")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
A plug-in module for the operator workstation of a supervisory control
platform that browses the fault records of disturbance recorders: for a
recorder group the files stored, for a file its analogue and digital
channels, for chosen channels the sampled values, which its user-interface
library draws as SVG charts. It asks a fault-record server over JSON and
HTTP and reads its settings below the platform root named by KXROOT.
.
This package holds the plug-in with its user-interface library, the host
frhost that opens it, the fault-record server frserver over COMTRADE
recordings (also as the systemd service frserver.service, not enabled on
installation), fr_samplegen for sample recordings, the model database
schema and a sample platform root.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${FR_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(FR_M32)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# README.Debian makes an empty model database with the sqlite3 program.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS sqlite3)
# The maintainer scripts of debhelper's systemd integration: removal stops frserver.service, purge
# clears its enable links and state.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles
  ${CMAKE_SOURCE_DIR}/packaging/maintainer/postinst ${CMAKE_SOURCE_DIR}/packaging/maintainer/prerm
  ${CMAKE_SOURCE_DIR}/packaging/maintainer/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
