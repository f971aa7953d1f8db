# Installation and the Debian package (scripts/package builds it; cpack -G DEB in any build tree
# once the target package_contents is built).
#
# Installed under /usr:
#   lib/backup-automatico/backup-automatico           the program
#   lib/backup-automatico/backup-automatico-archives  the archives program, once the project has it
#   lib/backup-automatico/7z.so                       -> ../p7zip/7z.so, the engine of p7zip-full,
#                                                        found first beside the programs
#   bin/backup-automatico, bin/backup-automatico-archives   -> ../lib/backup-automatico/<program>
#   lib/systemd/user/*.service, *.timer                the units of packaging/systemd/
#   lib/backup-automatico/notice                      a person told of a failed unit, by mail or
#                                                        on the desktop (backup-automatico-notice@)
#   share/man/man1/<program>.1.gz                     the manual pages, made by scdoc from docs/man/
#   share/doc/backup-automatico/copyright, changelog.gz
# The programs find their own folder through /proc/self/exe, which resolves the /usr/bin links.

set(BACKUP_PACKAGE_MAINTAINER "backup-automatico maintainers <maintainers@users.noreply.c-seed-6bec9513.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(PACKAGE_PREFIX /usr)
set(PROGRAM_LIBDIR lib/backup-automatico)
set(PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# Installing (and so CPack) takes what is built and builds nothing itself: the tests make the
# package from the build tree they are running from. package_contents is what it takes.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(package_contents)

set(PACKAGED_PROGRAMS backup-automatico)
if(TARGET backup-automatico-archives)
  list(APPEND PACKAGED_PROGRAMS backup-automatico-archives)
endif()

# The programs and their /usr/bin links, the links made in the build tree and installed as links.
set(LINK_DIR ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${LINK_DIR}/bin ${LINK_DIR}/engine)
foreach(program IN LISTS PACKAGED_PROGRAMS)
  install(TARGETS ${program} RUNTIME DESTINATION ${PROGRAM_LIBDIR})
  file(CREATE_LINK ../${PROGRAM_LIBDIR}/${program} ${LINK_DIR}/bin/${program} SYMBOLIC)
  install(FILES ${LINK_DIR}/bin/${program} DESTINATION bin)
  add_dependencies(package_contents ${program})
endforeach()

# The engine link: relative within /usr, as Debian's policy asks of a link that stays in one
# top-level directory; absolute to an engine elsewhere.
cmake_path(IS_PREFIX PACKAGE_PREFIX ${SEVENZIP_ENGINE} NORMALIZE ENGINE_IN_PREFIX)
if(ENGINE_IN_PREFIX)
  file(RELATIVE_PATH ENGINE_LINK_TARGET ${PACKAGE_PREFIX}/${PROGRAM_LIBDIR} ${SEVENZIP_ENGINE})
else()
  set(ENGINE_LINK_TARGET ${SEVENZIP_ENGINE})
endif()
file(CREATE_LINK ${ENGINE_LINK_TARGET} ${LINK_DIR}/engine/7z.so SYMBOLIC)
install(FILES ${LINK_DIR}/engine/7z.so DESTINATION ${PROGRAM_LIBDIR})

# Every user unit of packaging/systemd/.
file(GLOB USER_UNITS CONFIGURE_DEPENDS ${PACKAGING_DIR}/systemd/*.service ${PACKAGING_DIR}/systemd/*.timer)
install(FILES ${USER_UNITS}
        DESTINATION lib/systemd/user)
install(PROGRAMS ${PACKAGING_DIR}/backup-automatico-notice DESTINATION ${PROGRAM_LIBDIR} RENAME notice)

# ---- documentation: manual pages, copyright, changelog -------------------------------------

# The changelog's newest entry is this version: a new version needs its entry.
file(STRINGS ${PACKAGING_DIR}/debian/changelog CHANGELOG_LINES)
list(GET CHANGELOG_LINES 0 CHANGELOG_HEAD)
if(NOT CHANGELOG_HEAD MATCHES "^backup-automatico \\(([^)]+)\\) " OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The newest entry of packaging/debian/changelog is not version ${PROJECT_VERSION}: "
                      "\"${CHANGELOG_HEAD}\". Add an entry for it.")
endif()
# Its date dates the manual pages, so that a rebuild makes the same files.
list(FILTER CHANGELOG_LINES INCLUDE REGEX "^ -- .*>  ")
list(GET CHANGELOG_LINES 0 CHANGELOG_TRAILER)
string(REGEX REPLACE "^ -- .*>  " "" CHANGELOG_DATE "${CHANGELOG_TRAILER}")
execute_process(COMMAND date -u -d "${CHANGELOG_DATE}" +%s
                OUTPUT_VARIABLE DOCS_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PACKAGING_DIR}/debian/changelog)

find_program(SCDOC_PROGRAM scdoc)
if(NOT SCDOC_PROGRAM)
  message(FATAL_ERROR "scdoc, which makes the manual pages, is not installed. Run scripts/setup (Debian package scdoc).")
endif()

set(DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
set(DOCS_OUTPUTS)
# Each page is kept as roff (man -l build/docs/man/<page>) and gzipped for the package; both
# programs' pages are made so that a page that stops building shows, packaged beside its program.
foreach(page backup-automatico.1 backup-automatico-archives.1)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.scd)
  set(roff ${DOCS_DIR}/man/${page})
  add_custom_command(OUTPUT ${roff} ${roff}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOCS_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${DOCS_DATE_EPOCH}
            sh -c "\"$0\" <\"$1\" >\"$2\" && gzip -9n <\"$2\" >\"$2.gz\"" ${SCDOC_PROGRAM} ${source} ${roff}
    DEPENDS ${source}
    COMMENT "Manual page ${page}"
    VERBATIM)
  list(APPEND DOCS_OUTPUTS ${roff} ${roff}.gz)
  string(REGEX REPLACE "\\.[0-9]$" "" page_program ${page})
  if(page_program IN_LIST PACKAGED_PROGRAMS)
    install(FILES ${roff}.gz DESTINATION share/man/man1)
  endif()
endforeach()

add_custom_command(OUTPUT ${DOCS_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DOCS_DIR}
  COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" ${PACKAGING_DIR}/debian/changelog ${DOCS_DIR}/changelog.gz
  DEPENDS ${PACKAGING_DIR}/debian/changelog
  VERBATIM)
list(APPEND DOCS_OUTPUTS ${DOCS_DIR}/changelog.gz)
add_custom_target(package_docs ALL DEPENDS ${DOCS_OUTPUTS})
add_dependencies(package_contents package_docs)
install(FILES ${PACKAGING_DIR}/debian/copyright ${DOCS_DIR}/changelog.gz DESTINATION share/doc/backup-automatico)

# ---- the package ---------------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON) # the texts below hold backslashes
set(CPACK_PACKAGE_NAME backup-automatico)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${PACKAGE_PREFIX})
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
# The Tahoma of the windows; the off-site copy's rclone. The failure notices mail through any
# mail transport agent's sendmail, and show on the desktop with notify-send.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, rclone")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "default-mta | mail-transport-agent, libnotify-bin")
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
# CPack's Installed-Size follows symbolic links (a /usr/bin link counts its program twice):
# the package is made again with dpkg's own count.
set(CPACK_POST_BUILD_SCRIPTS ${PACKAGING_DIR}/deb-installed-size.cmake)

include(CPack)
