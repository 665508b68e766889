# Builds the Debian package as `make package` does, into a scratch folder, and reads back
# its control fields and file list.
#   -DBUILD=build folder -DDPKG_DEB=dpkg-deb -DWORK=scratch folder
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND cpack --config ${BUILD}/CPackConfig.cmake -G DEB -B ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(GLOB deb ${WORK}/*.deb)
if(NOT rc EQUAL 0 OR NOT deb)
  message(FATAL_ERROR "cpack gave exit ${rc}:\n${out}${err}")
endif()
execute_process(COMMAND ${DPKG_DEB} -f ${deb} Package Depends OUTPUT_VARIABLE fields)
foreach(dependency libsdl2-2.0-0 libfreetype6 libfontconfig1 fonts-liberation2
                   fonts-crosextra-carlito)
  if(NOT fields MATCHES "[ ,]${dependency}(,|\n)")
    message(FATAL_ERROR "the package does not depend on ${dependency}:\n${fields}")
  endif()
endforeach()
execute_process(COMMAND ${DPKG_DEB} -c ${deb} OUTPUT_VARIABLE files)
foreach(f usr/bin/ventrask-replay usr/bin/ventrask-check usr/bin/ventrask-query
          usr/bin/ventrask-desktop usr/share/ventrask/kincs.csv usr/share/ventrask/glu.txt
          usr/share/applications/ventrask.desktop
          usr/share/icons/hicolor/scalable/apps/ventrask.svg)
  if(NOT files MATCHES " \\./${f}\n")
    message(FATAL_ERROR "the package lacks ${f}:\n${files}")
  endif()
endforeach()
