# Desktop integration (menu entry, icons) and the Debian package.
# The programs and the man page come with their own install rules.

if(TAVRIK_GUI)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/tavrik.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # The icon theme gets the drawings of icon 128 at every size drawn.
  get_property(_tavrik_icon_dir GLOBAL PROPERTY TAVRIK_ICON_DIR)
  get_property(_tavrik_icon_sizes GLOBAL PROPERTY TAVRIK_ICON_SIZES)
  foreach(_size IN LISTS _tavrik_icon_sizes)
    install(FILES ${_tavrik_icon_dir}/icon128-${_size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
      RENAME tavrik.png)
  endforeach()
endif()

# The maker's web address lives in one place, the program's strings.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/strings.h _tavrik_address_line
  REGEX "kMakerAddress = \"[^\"]+\"")
string(REGEX REPLACE ".*kMakerAddress = \"([^\"]+)\".*" "\\1"
  _tavrik_homepage "${_tavrik_address_line}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tavrik")
set(CPACK_PACKAGE_CONTACT "Tavrik maintainers <tavrik@tavrik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Serbian text converter between scripts and code pages")
set(CPACK_PACKAGE_DESCRIPTION
  "Tavrik converts Serbian text between Latin and Cyrillic script and between
the 8-bit code pages CP1250, CP1251, ISO-8859-5 and 7-bit YUSCII. The Latin
to Cyrillic transliteration folds the digraphs Lj, Nj and Dž into single
letters. Markup between < and > can be left untouched. The window program
tavrik previews, converts and saves files; tavrikuj converts files from the
command line.")
if(_tavrik_homepage)
  set(CPACK_PACKAGE_HOMEPAGE_URL ${_tavrik_homepage})
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps; Qt's platform plugins are
# loaded at run time, so no linker-level scan can see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TAVRIK_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  # The About box's link goes through xdg-open.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
endif()

include(CPack)
