# The window program's command line, run without a display: --help and --version, the errors
# of a bad command line (exit 2), and the one-line notice when the folder has no kincs.csv
# (before the window fails to open: exit 1).
#   -DVENTRASK=the program -DWORK=scratch folder -DVERSION=the project's version
function(run expected_rc out_var err_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=SDL_VIDEODRIVER ${VENTRASK} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "ventrask ${ARGN}: exit ${rc}, not ${expected_rc}\n${out}${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

run(0 out err --help)
if(NOT out MATCHES "^Usage: ventrask \\[--dir DIR\\]\n" OR NOT out MATCHES "--version")
  message(FATAL_ERROR "--help:\n${out}")
endif()
run(0 out err --version)
if(NOT out STREQUAL "ventrask ${VERSION}\n")
  message(FATAL_ERROR "--version: ${out}")
endif()

foreach(bad "--bogus" "--dir" "--dir;.;--dir;." "--dir;${WORK}/no-such-folder")
  run(2 out err ${bad})
  if(NOT err MATCHES "^ventrask: [^\n]+\nUsage: ventrask")
    message(FATAL_ERROR "ventrask ${bad}: no one-line reason and usage:\n${err}")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/empty)
run(1 out err --dir ${WORK}/empty)
string(REGEX MATCHALL "[^\n]+\n" lines "${err}")
list(GET lines 0 first)
if(NOT first STREQUAL "ventrask: no kincs.csv in ${WORK}/empty: the searches will find no lines\n")
  message(FATAL_ERROR "no notice of the missing kincs.csv:\n${err}")
endif()
# Started in the folder itself, however it is named: the folder as it is, no "/." or "/".
foreach(args "" "--dir;." "--dir;../empty/")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=SDL_VIDEODRIVER ${VENTRASK} ${args}
    WORKING_DIRECTORY ${WORK}/empty RESULT_VARIABLE rc ERROR_VARIABLE err)
  string(REGEX MATCHALL "[^\n]+\n" lines "${err}")
  list(GET lines 0 first)
  if(NOT first STREQUAL "ventrask: no kincs.csv in ${WORK}/empty: the searches will find no lines\n")
    message(FATAL_ERROR "ventrask ${args} in the empty folder:\n${err}")
  endif()
endforeach()
file(WRITE ${WORK}/full/kincs.csv "")
run(1 out err --dir ${WORK}/full)
if(err MATCHES "kincs.csv")
  message(FATAL_ERROR "a notice although kincs.csv is there:\n${err}")
endif()
