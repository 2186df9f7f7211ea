# cmake --install: the binary, its man page, geruest(1), and its bash completion.
include(GNUInstallDirs)

install(TARGETS geruest RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages are installed compressed, as man-db and Debian expect; -n keeps
# the time stamp out so the package is reproducible.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(GERUEST_MAN_PAGE "${CMAKE_CURRENT_SOURCE_DIR}/man/geruest.1")
file(STRINGS "${GERUEST_MAN_PAGE}" GERUEST_MAN_TITLE REGEX "^\\.TH ")
if(NOT GERUEST_MAN_TITLE MATCHES "\"geruest ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "man/geruest.1: the .TH line does not name version ${PROJECT_VERSION}")
endif()
set(GERUEST_MAN_PAGE_GZ "${CMAKE_CURRENT_BINARY_DIR}/geruest.1.gz")
add_custom_command(
  OUTPUT "${GERUEST_MAN_PAGE_GZ}"
  COMMAND "${GZIP_PROGRAM}" -9 -n -c "${GERUEST_MAN_PAGE}" > "${GERUEST_MAN_PAGE_GZ}"
  DEPENDS "${GERUEST_MAN_PAGE}"
  VERBATIM)
add_custom_target(geruest_man_page ALL DEPENDS "${GERUEST_MAN_PAGE_GZ}")
install(FILES "${GERUEST_MAN_PAGE_GZ}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# bash-completion loads a completion on demand from this directory, by the
# name of the command it completes.
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/completions/geruest.bash"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME geruest)
