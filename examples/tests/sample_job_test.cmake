# The build's sample step over a sample that a merge consumed: the step
# writes it again, the same bytes; over a whole sample it changes nothing.
#
#   cmake -DXYLGEN=... -DXYLMERGE=... -DDIR=... -DOPTIONS_FILE=... -DSCRIPT=... -P sample_job_test.cmake
file(REMOVE_RECURSE ${DIR})
set(step ${CMAKE_COMMAND} -DXYLGEN=${XYLGEN} -DDIR=${DIR} -DOPTIONS_FILE=${OPTIONS_FILE} -P ${SCRIPT})
execute_process(COMMAND ${step} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${DIR}/sample.list)
  message(FATAL_ERROR "the sample step wrote no sample (${rc})")
endif()
file(SHA256 ${DIR}/sample.0.xyl first)
file(TIMESTAMP ${DIR}/sample.list written "%s")

# A whole sample is left as it is.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
execute_process(COMMAND ${step} RESULT_VARIABLE rc)
file(TIMESTAMP ${DIR}/sample.list again "%s")
if(NOT rc EQUAL 0 OR NOT written STREQUAL again)
  message(FATAL_ERROR "the sample step wrote a whole sample again")
endif()

# Merging it removes its trace files and clock file.
execute_process(COMMAND ${XYLMERGE} -o ${DIR}/../sample-restore-merged.xyl -f ${DIR}/sample.list
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0 OR EXISTS ${DIR}/sample.0.xyl OR EXISTS ${DIR}/sample.clock)
  message(FATAL_ERROR "the merge of the sample did not consume it (${rc})")
endif()
file(REMOVE ${DIR}/../sample-restore-merged.xyl)

execute_process(COMMAND ${step} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${DIR}/sample.clock)
  message(FATAL_ERROR "the sample step did not bring the sample back (${rc})")
endif()
file(SHA256 ${DIR}/sample.0.xyl back)
if(NOT first STREQUAL back)
  message(FATAL_ERROR "the sample came back with other bytes")
endif()
file(REMOVE_RECURSE ${DIR})
