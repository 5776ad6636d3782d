# Installs into a scratch prefix and checks that the desktop entry starts the
# installed program and names the installed icon.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(entry ${PREFIX}/share/applications/quelvapsu.desktop)
if(NOT EXISTS ${entry})
  message(FATAL_ERROR "no desktop entry at ${entry}")
endif()
file(STRINGS ${entry} exec REGEX "^Exec=")
file(STRINGS ${entry} icon REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" program "${exec}")
string(REGEX REPLACE "^Icon=" "" icon "${icon}")

if(NOT EXISTS ${PREFIX}/bin/${program} OR IS_DIRECTORY ${PREFIX}/bin/${program})
  message(FATAL_ERROR "the entry starts '${program}', which is not installed in bin/")
endif()
file(GLOB icons ${PREFIX}/share/icons/hicolor/*/apps/${icon}.png)
if(NOT icons)
  message(FATAL_ERROR "the entry names icon '${icon}', which is not installed")
endif()
file(REMOVE_RECURSE ${PREFIX})
