# Reruns a generator that writes a folder of files into OUTPUT_DIR and
# compares what it writes with the committed files of COMMITTED_DIR that
# match PATTERN: the same names, and each byte for byte.
#   cmake -DGENERATOR=... -DCOMMITTED_DIR=... -DOUTPUT_DIR=... -DPATTERN=*.png
#         "-DREGENERATE=the command that rewrites them" -P check_regenerated_files.cmake
file(REMOVE_RECURSE "${OUTPUT_DIR}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT_DIR}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${rc})")
endif()
file(GLOB written RELATIVE "${OUTPUT_DIR}" "${OUTPUT_DIR}/${PATTERN}")
file(GLOB committed RELATIVE "${COMMITTED_DIR}" "${COMMITTED_DIR}/${PATTERN}")
list(SORT written)
list(SORT committed)
if(NOT written STREQUAL committed)
  list(JOIN written " " written)
  list(JOIN committed " " committed)
  message(FATAL_ERROR "the generator writes ${written}; ${COMMITTED_DIR} holds ${committed}; "
                      "regenerate with: ${REGENERATE}")
endif()
set(stale "")
foreach(name IN LISTS written)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT_DIR}/${name}" "${COMMITTED_DIR}/${name}"
                  RESULT_VARIABLE differs)
  if(differs)
    list(APPEND stale "${name}")
  endif()
endforeach()
if(stale)
  list(JOIN stale ", " stale)
  message(FATAL_ERROR "not what the generator writes: ${stale} in ${COMMITTED_DIR}; regenerate with: ${REGENERATE}")
endif()
