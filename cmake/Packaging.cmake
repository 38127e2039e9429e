# Debian packages of the library and the tool, made by CPack from the
# install components (cpack -G DEB in the build folder; `make package`):
#
#   Qt 5 build                       Qt 6 build
#   liblumora-capture-settings0      liblumora-capture-settings-qt6-0
#       component runtime: the versioned library
#   liblumora-capture-settings-dev   liblumora-capture-settings-qt6-dev
#       component development: headers, the unversioned link, CMake and
#       pkg-config files
#   lumora-settings                  lumora-settings-qt6
#       component tool: the tool, its manual page and its shell completions
#
# The runtime package is named after the library's soname, as Debian does:
# libLumoraCaptureSettingsQt6.so.0 ends in a digit, so a hyphen comes before
# the soname version. The two runtime packages and the two development
# packages hold no file in common and can be installed together. The two
# tool packages install the same /usr/bin/lumora-settings, manual page and
# completions: the tool reads and writes the same bytes on either Qt, so a
# machine needs one, and the Qt 6 one replaces the Qt 5 one (Conflicts,
# Replaces and Provides lumora-settings), keeping the command, its manual
# page and its completions under the one name users and scripts know.
#
# The packages install under /usr. GNUInstallDirs picks the multiarch
# library folder (lib/<triplet>) only when the build is configured with
# CMAKE_INSTALL_PREFIX=/usr, as `make package` does; otherwise the library
# goes to /usr/lib, which works too.

set(LUMORA_PACKAGE_CONTACT "Lumora Capture Settings maintainers <maintainers@lumora.invalid>"
  CACHE STRING "Maintainer of the Debian packages (name <address>)")

set(CPACK_PACKAGE_NAME lumora-capture-settings${LUMORA_PACKAGE_SUFFIX})
set(CPACK_PACKAGE_VENDOR "Lumora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${LUMORA_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed programs and libraries lose their debugging information, as a
# distribution's packages do; the build keeps it.
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENTS_ALL runtime development)
if(LUMORA_BUILD_TOOLS)
  list(APPEND CPACK_COMPONENTS_ALL tool)
endif()
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Each package depends on the runtime package of its own version (from the
# component dependencies above) and on the shared libraries its programs
# and libraries load, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps looks for the library the tool loads in the build folder,
# since it is in no installed package yet.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src)
# The runtime package says which package provides libLumoraCaptureSettings.so.0
# (libLumoraCaptureSettingsQt6.so.0),
# for the packages built against it (a shlibs file; only the runtime package
# holds a shared library).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

if(LUMORA_PACKAGE_SUFFIX)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liblumora-capture-settings${LUMORA_PACKAGE_SUFFIX}-${PROJECT_VERSION_MAJOR})
else()
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liblumora-capture-settings${PROJECT_VERSION_MAJOR})
endif()
# The descriptions name the Qt major of the build.
set(lumora_qt_text "Qt ${LUMORA_QT_MAJOR}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "capture settings library of the Lumora screen recorder (${lumora_qt_text})
The persistent capture settings of Lumora: six typed settings stores over
the application's settings manager, the capture settings snapshot and its
validation, the settings controller, capture presets per capture mode and
the stored forms of all of them. Includes the file-backed settings manager
over an INI file in the form QSettings reads and writes. This is the build
for ${lumora_qt_text}; the stored data are the same on either Qt.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liblumora-capture-settings${LUMORA_PACKAGE_SUFFIX}-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The public headers include Qt's and boost's.
if(LUMORA_QT_MAJOR STREQUAL "6")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev (>= ${LUMORA_QT_MIN_VERSION}), libboost-dev")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "capture settings library of the Lumora screen recorder (Qt 6 development files)
Headers of the Lumora capture settings library for Qt 6, under
/usr/include/LumoraQt6/Lumora, its CMake package
(find_package(LumoraCaptureSettingsQt6), target Lumora::CaptureSettings) and
its pkg-config file (lumora-capture-settings-qt6). They can be installed
beside those for Qt 5 (liblumora-capture-settings-dev).")
else()
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qtbase5-dev, libboost-dev")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "capture settings library of the Lumora screen recorder (development files)
Headers of the Lumora capture settings library, its CMake package
(find_package(LumoraCaptureSettings), target Lumora::CaptureSettings) and its
pkg-config file (lumora-capture-settings).")
endif()

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME lumora-settings${LUMORA_PACKAGE_SUFFIX})
if(LUMORA_PACKAGE_SUFFIX)
  set(CPACK_DEBIAN_TOOL_PACKAGE_CONFLICTS lumora-settings)
  set(CPACK_DEBIAN_TOOL_PACKAGE_REPLACES lumora-settings)
  set(CPACK_DEBIAN_TOOL_PACKAGE_PROVIDES lumora-settings)
endif()
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_DESCRIPTION
  "read and change a user's Lumora capture settings
lumora-settings shows, checks and changes the capture settings and presets
of one user's Lumora settings file through the capture settings library,
keeping every rule the application keeps, with backups before large changes
and JSON output on request. Built for ${lumora_qt_text}.")

# What Debian asks of every package beside its own files (lintian checks
# it; tests/packaging/lintian.sh): /usr/share/doc/<package>/copyright and a
# compressed changelog.Debian.gz, and the runtime package tells dpkg to run
# ldconfig through a trigger. These files belong to the packages only: their
# install rules are EXCLUDE_FROM_ALL, so that cpack, which installs each
# component by name, puts them in, and `cmake --install` of the whole tree
# leaves them out.
set(LUMORA_DEB_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
# The changelog entry is dated when the build is configured (or at
# SOURCE_DATE_EPOCH, for a reproducible build).
string(TIMESTAMP LUMORA_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(lumora_debian_dir ${PROJECT_BINARY_DIR}/debian)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${lumora_debian_dir}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${lumora_debian_dir}/changelog.Debian @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/development.lintian-overrides.in
  ${lumora_debian_dir}/${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME} @ONLY)
find_program(LUMORA_GZIP gzip REQUIRED)
# -n leaves the name and time of the file out, so equal text gives equal bytes.
execute_process(COMMAND ${LUMORA_GZIP} -9 -n -c ${lumora_debian_dir}/changelog.Debian
  OUTPUT_FILE ${lumora_debian_dir}/changelog.Debian.gz
  RESULT_VARIABLE lumora_gzip_result)
if(NOT lumora_gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${lumora_debian_dir}/changelog.Debian")
endif()

include(GNUInstallDirs)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${lumora_debian_dir}/copyright ${lumora_debian_dir}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${lumora_debian_dir}/${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  COMPONENT development EXCLUDE_FROM_ALL)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
