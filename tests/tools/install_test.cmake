# Installs the build into a scratch prefix, as `make install PREFIX=...` does, and runs the
# installed programs from the installed data folder: the replay opens the main menu, the
# checker finds the installed data clean, the query reads it.
#   -DBUILD=build folder -DPREFIX=scratch prefix -DWINDOW=1 when the window program is built
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install gave exit ${rc}")
endif()

set(share ${PREFIX}/share/ventrask)
set(programs bin/ventrask-replay)
if(WINDOW)
  list(APPEND programs bin/ventrask)
endif()
foreach(f ${programs} bin/ventrask-check bin/ventrask-query bin/ventrask-desktop
          share/ventrask/kincs.csv share/ventrask/glu.txt share/applications/ventrask.desktop
          share/icons/hicolor/scalable/apps/ventrask.svg)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "${f} is not installed")
  endif()
endforeach()
foreach(f share/icons/hicolor/64x64/apps/ventrask.png)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "${f} is not installed")
  endif()
endforeach()
# The desktop entry names the launcher by its absolute path, and that command line starts the
# program from a shell whose PATH lacks the prefix (an unknown option: the program starts and
# answers with its usage).
file(READ ${PREFIX}/share/applications/ventrask.desktop desktop)
if(NOT desktop MATCHES "\nExec=\"${PREFIX}/bin/ventrask-desktop\"\n"
   OR NOT desktop MATCHES "\nTryExec=${PREFIX}/bin/ventrask-desktop\n"
   OR NOT desktop MATCHES "\nIcon=ventrask\n")
  message(FATAL_ERROR "the desktop entry does not start the installed launcher with the icon:\n${desktop}")
endif()
if(WINDOW)
  string(REGEX MATCH "\nExec=([^\n]*)\n" line "${desktop}")
  execute_process(COMMAND env PATH=/usr/bin:/bin sh -c "${CMAKE_MATCH_1} --no-such-option"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "\nUsage: ventrask \\[--dir DIR\\]")
    message(FATAL_ERROR "the desktop entry's command gave exit ${rc}: ${out}${err}")
  endif()
endif()

set(script ${PREFIX}/menu.txt)
file(WRITE ${script} "key a\ndump ${PREFIX}/menu.dump\n")
execute_process(COMMAND ${PREFIX}/bin/ventrask-replay --dir ${share} ${script}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${PREFIX}/menu.dump)
  message(FATAL_ERROR "the installed ventrask-replay gave exit ${rc}: ${err}")
endif()
file(READ ${PREFIX}/menu.dump dump)
if(NOT dump MATCHES "About the database")
  message(FATAL_ERROR "the dump after the first key does not show the main menu")
endif()

execute_process(COMMAND ${PREFIX}/bin/ventrask-check --dir ${share} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed data is not clean:\n${out}")
endif()
execute_process(COMMAND ${PREFIX}/bin/ventrask-query --dir ${share} --country France
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^position,")
  message(FATAL_ERROR "the installed ventrask-query gave exit ${rc}")
endif()
