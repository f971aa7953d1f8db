# Installation and the Debian package (scripts/package builds it; cpack -G DEB in any build tree).
#
# Installed under /usr:
#   lib/backup-automatico/backup-automatico   the program
#   lib/backup-automatico/7z.so               -> the engine of p7zip-full, found first beside the program
#   bin/backup-automatico                     -> ../lib/backup-automatico/backup-automatico
#   lib/systemd/user/backup-automatico@.service, @.timer   the nightly backup of one company
# The program finds its own folder through /proc/self/exe, which resolves the /usr/bin link.

set(BACKUP_PACKAGE_MAINTAINER "backup-automatico maintainers <maintainers@users.noreply.c-seed-6bec9513.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(PROGRAM_LIBDIR lib/backup-automatico)

# Installing (and so CPack) takes what is built and builds nothing itself: the tests make the
# package from the build tree they are running from.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS backup-automatico RUNTIME DESTINATION ${PROGRAM_LIBDIR})

# The two links, made in the build tree and installed as links.
set(LINK_DIR ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${LINK_DIR}/bin ${LINK_DIR}/engine)
file(CREATE_LINK ${SEVENZIP_ENGINE} ${LINK_DIR}/engine/7z.so SYMBOLIC)
file(CREATE_LINK ../${PROGRAM_LIBDIR}/backup-automatico ${LINK_DIR}/bin/backup-automatico SYMBOLIC)
install(FILES ${LINK_DIR}/engine/7z.so DESTINATION ${PROGRAM_LIBDIR})
install(FILES ${LINK_DIR}/bin/backup-automatico DESTINATION bin)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/backup-automatico@.service
              ${PROJECT_SOURCE_DIR}/packaging/systemd/backup-automatico@.timer
              ${PROJECT_SOURCE_DIR}/packaging/systemd/backup-automatico-check@.service
              ${PROJECT_SOURCE_DIR}/packaging/systemd/backup-automatico-check@.timer
        DESTINATION lib/systemd/user)

set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON) # the texts below hold backslashes
set(CPACK_PACKAGE_NAME backup-automatico)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON) # the version note is an allocated section: stripping keeps it
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # backup-automatico_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BACKUP_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps. The engine is loaded at run time, so no tool sees
# it; Qt's platform plugins are only a Recommends of its GUI library, and without them the
# program cannot open a display (nor run without one).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "p7zip-full, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine") # the Tahoma of the windows
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Unattended backup of a company's business data into a dated 7z archive")
# The summary above is the description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "backup-automatico copies the data of one company of the business programs kept
in C:\\lumo and C:\\tandel of a Wine prefix - the shared tables, report templates
and user file, the company's own tables and its electronic invoice (NF-e) XML
documents - into one dated 7z archive in the company's folder, for example
C:\\lumo\\firma3\\backup31122025.7z.
.
Started at a desk it shows a wait window and a final message. Started by a
timer or cron, with no display, it runs the same without windows and reports on
standard error and by its exit code. The package carries systemd user units
for a nightly backup of one company, backup-automatico@.timer, whose instance
is the company directory escaped with systemd-escape.")

include(CPack)
