# What the desktop needs to know about Tesselvo (the source file type and the
# AppStream description), the manual pages, and the Debian package that
# `cpack -G DEB` makes of everything `cmake --install` installs.
if(NOT UNIX OR APPLE)
    return()
endif()

# The day of the release PROJECT_VERSION names: moves with the version.
set(TESSELVO_RELEASE_DATE 2026-12-13)
set(TESSELVO_PACKAGE_MAINTAINER "Tesselvo maintainers <maintainers@tesselvo.invalid>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

install(FILES ${PROJECT_SOURCE_DIR}/resources/tesselvo-mime.xml
        DESTINATION share/mime/packages RENAME tesselvo.xml)

configure_file(${PROJECT_SOURCE_DIR}/resources/io.github.tesselvo.Tesselvo.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/resources/io.github.tesselvo.Tesselvo.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/resources/io.github.tesselvo.Tesselvo.metainfo.xml
        DESTINATION share/metainfo)

# Manual pages and the changelog are installed compressed, as Debian wants
# them; -n leaves out the time, so the same sources give the same bytes.
execute_process(COMMAND date -u -R -d "${TESSELVO_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE TESSELVO_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(docs)
foreach(page tesselvo tesselvo-compile)
    configure_file(${PROJECT_SOURCE_DIR}/resources/man/${page}.1.in
                   ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
    list(APPEND docs ${PROJECT_BINARY_DIR}/man/${page}.1)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in
               ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
list(APPEND docs ${PROJECT_BINARY_DIR}/debian/changelog)
set(compressed_docs)
foreach(doc ${docs})
    add_custom_command(OUTPUT ${doc}.gz COMMAND gzip -9nkf ${doc} DEPENDS ${doc} VERBATIM)
    list(APPEND compressed_docs ${doc}.gz)
endforeach()

# tools/package.sh builds this with tesselvo and tesselvo-compile: together
# they are everything the package holds.
add_custom_target(tesselvo-docs ALL DEPENDS ${compressed_docs})

install(FILES ${PROJECT_BINARY_DIR}/man/tesselvo.1.gz ${PROJECT_BINARY_DIR}/man/tesselvo-compile.1.gz
        DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright
              ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION share/doc/tesselvo)

# The Debian package. It is built here from the source, so it is a native
# package: the version carries no Debian revision. cpack packages what is
# built and builds nothing itself, so making a package does not build the
# tests and measuring programs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesselvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tesselvo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for web pages written in Chinese commands")
set(CPACK_PACKAGE_DESCRIPTION
    "Tesselvo lets a Chinese-speaking person make a web page without writing a
word of English. The page is written in a command language whose words are
Chinese; one menu command turns it into an HTML page. The window holds a tree
of all command words, the code editor and a list of suggestions. Source files
(.rrr) and pages (.htm) are GBK text.

The package also holds tesselvo-compile, which translates source files into
pages on the command line.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSELVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from dpkg-shlibdeps; the windows letter Chinese in these
# faces (Kai, Song, and a sans-serif face for the rest); the live preview's
# browser engine draws in a program of its own, which no library names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-arphic-ukai, fonts-arphic-uming, fonts-wqy-microhei, libqt6webenginecore6-bin")
# Chinese words in Qt's own dialogs; xdg-open shows the colour chart and pages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils")
include(CPack)
