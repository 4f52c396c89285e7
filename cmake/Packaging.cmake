# A Debian package of the installed tree: `cpack -G DEB` in a Release build folder.
set(AMPLIKO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ampliko)
install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright DESTINATION ${AMPLIKO_DOC_DIR})
# Debian keeps the change log compressed, without a time stamp in the gzip header.
set(AMPLIKO_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${AMPLIKO_CHANGELOG_GZ}
                   COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/changelog > ${AMPLIKO_CHANGELOG_GZ}
                   DEPENDS ${PROJECT_SOURCE_DIR}/docs/changelog VERBATIM)
add_custom_target(ampliko_changelog ALL DEPENDS ${AMPLIKO_CHANGELOG_GZ})
install(FILES ${AMPLIKO_CHANGELOG_GZ} DESTINATION ${AMPLIKO_DOC_DIR})

# Manual pages, compressed as the man system keeps them.
set(AMPLIKO_MAN_PAGES ampliko-cli.1)
if(AMPLIKO_BUILD_GUI)
    list(APPEND AMPLIKO_MAN_PAGES ampliko.1)
endif()
foreach(page ${AMPLIKO_MAN_PAGES})
    set(gz ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${gz}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
                       COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/${page} > ${gz}
                       DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page} VERBATIM)
    list(APPEND AMPLIKO_MAN_GZ ${gz})
endforeach()
add_custom_target(ampliko_man_pages ALL DEPENDS ${AMPLIKO_MAN_GZ})
install(FILES ${AMPLIKO_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ampliko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_VENDOR "The Ampliko developers")
set(CPACK_PACKAGE_CONTACT "The Ampliko developers <developers@ampliko.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sequence assembler for DNA sequencing reads")
# The package's long description; CPack puts the summary above it and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ampliko loads reads from chromatograms (ABIF, SCF), flowgrams (SFF) and
sequence text files (FASTA, FASTQ, GenBank, EMBL, SAM and others), trims
primer, vector and poor ends, assembles the reads into contigs and lets
them be reviewed and edited base by base against the traces. The batch
tool ampliko-cli runs the same steps from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see it: the platform plugins of the window system.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ampliko.org/")
include(CPack)
