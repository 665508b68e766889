# The package depends on every font the programs draw with, so that the installed programs
# draw as the tests' build does: the packaged ventrask-replay goes through the tour (every
# screen) under strace, and each font file it opens must belong to a package the .deb's
# Depends names. (On a machine with Arial or Calibri themselves installed those win, and this
# test names them.)
#   -DPACKAGE_DIR=the folder with the .deb -DDPKG_DEB=dpkg-deb -DSTRACE=strace -DTOUR=the tour
#   -DWORK=scratch folder
cmake_minimum_required(VERSION 3.25)
file(GLOB deb ${PACKAGE_DIR}/*.deb)
if(NOT deb)
  message(FATAL_ERROR "no package in ${PACKAGE_DIR}")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${DPKG_DEB} -x ${deb} ${WORK}/tree RESULT_VARIABLE rc)
execute_process(COMMAND ${DPKG_DEB} -f ${deb} Depends OUTPUT_VARIABLE depends)
string(REGEX MATCHALL "[a-z0-9][a-z0-9.+-]+" depended "${depends}")
execute_process(
  COMMAND ${STRACE} -f -qq -e trace=openat -o ${WORK}/opened.txt
          ${WORK}/tree/usr/bin/ventrask-replay --dir ${WORK}/tree/usr/share/ventrask ${TOUR}
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the packaged ventrask-replay on the tour gave exit ${rc}:\n${out}${err}")
endif()
file(STRINGS ${WORK}/opened.txt opened REGEX "openat\\(.*\\.(ttf|otf|ttc|pfb|pcf|pcf\\.gz)\", [^)]*\\) = [0-9]")
set(fonts)
foreach(line ${opened})
  string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
  list(APPEND fonts ${CMAKE_MATCH_1})
endforeach()
list(REMOVE_DUPLICATES fonts)
if(NOT fonts)
  message(FATAL_ERROR "the tour opened no font file: the check sees nothing")
endif()
foreach(font ${fonts})
  file(REAL_PATH ${font} real)
  execute_process(COMMAND dpkg-query -S ${real} OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    execute_process(COMMAND dpkg-query -S ${font} OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
  endif()
  string(REGEX MATCH "^[^:]+" package "${owner}")
  if(NOT rc EQUAL 0 OR NOT package)
    message(FATAL_ERROR "the programs draw with ${font}, which no Debian package holds")
  endif()
  if(NOT package IN_LIST depended)
    message(FATAL_ERROR "the programs draw with ${font} from ${package}, which the package does "
                        "not depend on:\n${depends}")
  endif()
  message(STATUS "${font}: ${package}")
endforeach()
