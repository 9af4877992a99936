# `make package`: a Debian package of both programs with CPack. Its Depends come from the binaries
# (dpkg-shlibdeps); only what Qt loads at run time by name, and so no binary shows, is named here.
include(GNUInstallDirs)
include(${PROJECT_SOURCE_DIR}/cmake/man_pages.cmake)

find_program(GZIP gzip REQUIRED)
execute_process(COMMAND date -u -R -d "${LUMIVO_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE LUMIVO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(doc_folder ${PROJECT_BINARY_DIR}/package-doc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${doc_folder}/changelog @ONLY)
add_custom_command(OUTPUT ${doc_folder}/changelog.gz
                   COMMAND ${GZIP} -9nkf ${doc_folder}/changelog
                   DEPENDS ${doc_folder}/changelog VERBATIM)
add_custom_target(lumivo_package_doc ALL DEPENDS ${doc_folder}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${doc_folder}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumivo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumivo)
set(CPACK_PACKAGE_VENDOR Quorbel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorbel <lumivo@quorbel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "restore the metadata an editor dropped from a photo")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumivo copies the Exif data, XMP packet and IPTC records of an original photo
(JPEG, camera raw, HEIF and more) into one or many edited pictures in place,
each with its own pixel size and a new thumbnail made from its own picture.
The package holds the desktop program lumivo and the command-line program
lumivo-cli, with man pages and shell completion for bash, zsh and fish.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.quorbel.example/lumivo)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads these by name: the previews of WebP and TIFF, and Qt's own dialogs in German.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
