# Runs ventrask-check on one fixture: the good folder with the fixture's broken files laid
# over it, in a fresh folder, and compares the output and the exit status with the
# fixture's expected.txt (its last line: "exit N").
#   -DCHECK=ventrask-check -DFIXTURES=dir -DCASE=name -DWORK=scratch dir
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(name kincs.csv glu.txt)
  set(source ${FIXTURES}/good/${name})
  if(EXISTS ${FIXTURES}/${CASE}/${name})
    set(source ${FIXTURES}/${CASE}/${name})
  endif()
  file(COPY_FILE ${source} ${WORK}/${name})
endforeach()
execute_process(COMMAND ${CHECK} WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
set(actual "${out}exit ${rc}\n")
file(READ ${FIXTURES}/${CASE}/expected.txt expected)
if(NOT actual STREQUAL expected)
  file(WRITE ${WORK}/actual.txt "${actual}")
  message(FATAL_ERROR "ventrask-check on ${CASE}:\n--- expected\n${expected}--- actual\n${actual}"
                      "--- stderr\n${err}")
endif()
