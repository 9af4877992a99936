# lumivo-cli(1) and lumivo(1), made at build time by help2man from the programs' own --help and
# --version, compressed as Debian wants them.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(man_folder ${PROJECT_BINARY_DIR}/man)

add_custom_command(
  OUTPUT ${man_folder}/lumivo-cli.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man_folder}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:lumivo-cli> -DOUTPUT=${man_folder}/lumivo-cli.h2m
          -P ${PROJECT_SOURCE_DIR}/cmake/man_page_commands.cmake
  COMMAND ${HELP2MAN} --no-info --section=1 --source=Quorbel
          "--name=inspect and restore the metadata of photographs"
          --include=${man_folder}/lumivo-cli.h2m --output=${man_folder}/lumivo-cli.1 $<TARGET_FILE:lumivo-cli>
  COMMAND ${GZIP} -9nf ${man_folder}/lumivo-cli.1
  DEPENDS lumivo-cli ${PROJECT_SOURCE_DIR}/cmake/man_page_commands.cmake
  VERBATIM)

add_custom_command(
  OUTPUT ${man_folder}/lumivo.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man_folder}
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
          ${HELP2MAN} --no-info --section=1 --source=Quorbel
          "--name=restore the metadata an editor dropped from a photo (desktop program)"
          --output=${man_folder}/lumivo.1 $<TARGET_FILE:lumivo>
  COMMAND ${GZIP} -9nf ${man_folder}/lumivo.1
  DEPENDS lumivo
  VERBATIM)

add_custom_target(lumivo_man_pages ALL DEPENDS ${man_folder}/lumivo-cli.1.gz ${man_folder}/lumivo.1.gz)
install(FILES ${man_folder}/lumivo-cli.1.gz ${man_folder}/lumivo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
