# `make package`: the Debian package of the desktop application, holding what `cmake --install`
# puts under /usr. Its library dependencies come from dpkg-shlibdeps; the CJK and colour emoji
# fonts are recommended, since the interface shows Korean text and emoji.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qm-desktop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vantrel Vedov desktop messenger")
set(CPACK_PACKAGE_DESCRIPTION "Vantrel Vedov desktop application: channels, direct messages, file sharing and voice rooms.")
set(CPACK_PACKAGE_VENDOR quillmere)
set(CPACK_PACKAGE_CONTACT "quillmere <support@quillmere.com>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillmere.com/vedov")
include(CPack)
