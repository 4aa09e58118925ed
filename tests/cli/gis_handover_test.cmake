# kelvara-cli hands gis-export to kelvara-cli-gis: the real programs, run as a user runs them.
# Beside kelvara-cli-gis the export is written with kelvara-cli's exit status; a kelvara-cli
# without it says which program is missing and where it looked, and exits 1.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/alone)
execute_process(COMMAND ${CLI} --all gis-export --format dxf -o ${WORK}/out.dxf ${FIXTURE}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/out.dxf OR NOT err MATCHES "DXF")
  message(FATAL_ERROR "gis-export through kelvara-cli: exit ${rc}: ${err}")
endif()
file(COPY ${CLI} DESTINATION ${WORK}/alone)
get_filename_component(name ${CLI} NAME)
execute_process(COMMAND ${WORK}/alone/${name} gis-export --all --format dxf -o ${WORK}/no.dxf
  ${FIXTURE} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR EXISTS ${WORK}/no.dxf OR NOT err MATCHES "kelvara-cli-gis")
  message(FATAL_ERROR "kelvara-cli without kelvara-cli-gis: exit ${rc}: ${err}")
endif()
