# lumivo-cli(1) and lumivo(1), made at build time by help2man from the programs' own --help and
# --version, compressed as Debian wants them.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(man_folder ${PROJECT_BINARY_DIR}/man)
# The pages carry the release day, not the build's, so that a build can be repeated byte for byte;
# help2man reads the help in UTF-8 or turns every umlaut into a question mark.
execute_process(COMMAND date -u -d "${LUMIVO_RELEASE_DATE} 12:00:00" +%s
                OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(help2man_env ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=${release_epoch})

add_custom_command(
  OUTPUT ${man_folder}/lumivo-cli.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man_folder}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:lumivo-cli> -DOUTPUT=${man_folder}/lumivo-cli.h2m
          -P ${PROJECT_SOURCE_DIR}/cmake/man_page_commands.cmake
  COMMAND ${help2man_env} ${HELP2MAN} --no-info --locale=C.UTF-8 --section=1
          "--name=inspect and restore the metadata of photographs"
          --include=${man_folder}/lumivo-cli.h2m --output=${man_folder}/lumivo-cli.1 $<TARGET_FILE:lumivo-cli>
  COMMAND ${GZIP} -9nf ${man_folder}/lumivo-cli.1
  DEPENDS lumivo-cli ${PROJECT_SOURCE_DIR}/cmake/man_page_commands.cmake
  VERBATIM)

add_custom_command(
  OUTPUT ${man_folder}/lumivo.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man_folder}
  COMMAND ${help2man_env} --unset=DISPLAY --unset=WAYLAND_DISPLAY
          ${HELP2MAN} --no-info --locale=C.UTF-8 --section=1
          "--name=restore the metadata an editor dropped from a photo (desktop program)"
          --output=${man_folder}/lumivo.1 $<TARGET_FILE:lumivo>
  # The help is German: tell man the page's encoding, or it shows the umlauts as bytes.
  COMMAND ${CMAKE_COMMAND} -DPAGE=${man_folder}/lumivo.1 -P ${PROJECT_SOURCE_DIR}/cmake/man_page_utf8.cmake
  COMMAND ${GZIP} -9nf ${man_folder}/lumivo.1
  DEPENDS lumivo ${PROJECT_SOURCE_DIR}/cmake/man_page_utf8.cmake
  VERBATIM)

add_custom_target(lumivo_man_pages ALL DEPENDS ${man_folder}/lumivo-cli.1.gz ${man_folder}/lumivo.1.gz)
install(FILES ${man_folder}/lumivo-cli.1.gz ${man_folder}/lumivo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
