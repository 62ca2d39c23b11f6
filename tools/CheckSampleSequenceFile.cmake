# Writes a small sample-sequence file, checks its size and header bytes, and
# has the tool compare its contents with freshly generated sequences.
execute_process(COMMAND "${TOOL}" --output "${FILE}" --sequences 3 --length 5 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing failed: ${rc}")
endif()
file(SIZE "${FILE}" size)
if(NOT size EQUAL 136)  # 16 + 8 × 3 × 5
  message(FATAL_ERROR "size ${size}, expected 136")
endif()
file(READ "${FILE}" header LIMIT 16 HEX)
if(NOT header STREQUAL "7f6873bf020000000300000005000000")
  message(FATAL_ERROR "header ${header}")
endif()
execute_process(COMMAND "${TOOL}" --verify "${FILE}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "verification failed: ${rc}")
endif()
# A damaged file must be refused.
file(WRITE "${FILE}" "not a sample file")
execute_process(COMMAND "${TOOL}" --verify "${FILE}" RESULT_VARIABLE rc ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "a damaged file was accepted")
endif()
