# Writes the soft-float tables again with their generator and compares them with the committed
# file, so that neither can change without the other.
#   cmake -DPYTHON=... -DGENERATOR=... -DCOMMITTED=... -DOUTPUT=... -P soft_extended_tables.cmake
execute_process(COMMAND ${PYTHON} ${GENERATOR} --output ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what its generator writes; "
                      "run: scripts/soft-extended-tables.py --output engine/soft/SoftExtendedTables.h")
endif()
message(STATUS "${COMMITTED} is what its generator writes")
