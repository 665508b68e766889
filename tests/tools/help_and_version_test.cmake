# Every installed program answers --help (exit 0, its usage on stdout, naming --version) and
# --version (exit 0, "NAME VERSION" alone), as the manual pages are made from both.
#   -DPROGRAMS=path;path;...  -DVERSION=the project's version
foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND ${program} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^[Uu]sage: ${name} " OR NOT out MATCHES "--version")
    message(SEND_ERROR "${name} --help: exit ${rc}\n${out}${err}")
  endif()
  execute_process(COMMAND ${program} --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "${name} ${VERSION}\n")
    message(SEND_ERROR "${name} --version: exit ${rc}, '${out}'${err}")
  endif()
endforeach()
