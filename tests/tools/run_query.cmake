# ventrask-query as a user runs it: bad options exit 2 with a message, and a query without
# filters prints the header and one row for each of the 8479 positions.
#   -DQUERY=ventrask-query -DDATA=data folder
foreach(bad "--bogus" "--allele;Glu-Z1=a" "--allele;Glu-A1" "--name" "--name;A;--name;B" "stray")
  execute_process(COMMAND ${QUERY} --dir ${DATA} ${bad}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "^ventrask-query: ")
    message(FATAL_ERROR "'${bad}' gave exit ${rc}, stderr '${err}'")
  endif()
endforeach()

execute_process(COMMAND ${QUERY} --dir ${DATA}/no-such-folder
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 2 OR NOT err MATCHES "cannot read")
  message(FATAL_ERROR "a missing file gave exit ${rc}, stderr '${err}'")
endif()

execute_process(COMMAND ${QUERY} --dir ${DATA} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the query without filters gave exit ${rc}")
endif()
# execute_process hands CR LF over as LF.
string(REGEX MATCHALL "\n[0-9]+," rows "${out}")
list(LENGTH rows count)
if(NOT out MATCHES "^position,name,origin,Glu-A1," OR NOT count EQUAL 8479)
  message(FATAL_ERROR "the query without filters printed ${count} rows, not 8479")
endif()
