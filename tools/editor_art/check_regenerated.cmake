# Reruns the generator into OUTPUT_DIR and compares every image with the
# committed one.
#   cmake -DGENERATOR=... -DCOMMITTED_DIR=... -DOUTPUT_DIR=... -P check_regenerated.cmake
set(images background_korvane.png background_blazewound.png knob.png
           switch_lead.png switch_power.png about.png)
file(REMOVE_RECURSE "${OUTPUT_DIR}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT_DIR}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "editor_art_gen failed (${rc})")
endif()
set(stale "")
foreach(image IN LISTS images)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT_DIR}/${image}" "${COMMITTED_DIR}/${image}"
                  RESULT_VARIABLE differs)
  if(differs)
    list(APPEND stale "${image}")
  endif()
endforeach()
if(stale)
  list(JOIN stale ", " stale)
  message(FATAL_ERROR "not what the generator writes: ${stale} in ${COMMITTED_DIR}; "
                      "regenerate with: build/default/tools/editor_art_gen resources")
endif()
