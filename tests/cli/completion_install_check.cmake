# Installs lumivo-cli into a fresh prefix and checks that its completions land where bash, zsh and
# fish look for them, as they are in the source tree.
# Run as: cmake -DBUILD=dir -DSOURCE=dir -DPREFIX=dir -P completion_install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}/cli" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(pair "lumivo-cli.bash=share/bash-completion/completions/lumivo-cli"
             "_lumivo-cli=share/zsh/vendor-completions/_lumivo-cli"
             "lumivo-cli.fish=share/fish/vendor_completions.d/lumivo-cli.fish")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 script)
  list(GET pair 1 installed)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "${installed} is not installed")
  endif()
  file(SHA256 "${SOURCE}/cli/completions/${script}" wanted)
  file(SHA256 "${PREFIX}/${installed}" got)
  if(NOT wanted STREQUAL got)
    message(FATAL_ERROR "${installed} is not cli/completions/${script}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
