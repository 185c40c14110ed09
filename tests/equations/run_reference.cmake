# equations.reference: the driver's people and results into OUTPUT, then the reference reads them.
execute_process(COMMAND ${DRIVER} clinical ${COUNT} 20261231 OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the driver failed: ${status}")
endif()
execute_process(COMMAND /usr/bin/python3 ${REFERENCE} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the engine and the reference differ")
endif()
