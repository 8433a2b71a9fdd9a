# korvane_add_plugin(<name> DEFINITION <symbol> OBJECTS <object library>
#                    EFFECT_NAME <effect name> IMAGES <id>=<png>...
#                    [EDITOR <libraries>...])
#
# IMAGES are compiled into the library under their resource ids; EDITOR
# names the editor and GUI backend libraries that give the plug-in its
# editor (without them it has none).
#
# A VST 2 plug-in library named exactly <name> (no "lib" prefix) that exports
# VSTPluginMain and main and nothing else.
#
# Linux: --no-undefined turns a missing symbol into a build failure instead
# of a failed plug-in scan in a host; a version script hides everything but
# the two entry points, and "main" is an assembler alias of VSTPluginMain.
# Windows: a module-definition file gives the two exports, a version
# resource names the plug-in, and the compiler's runtime is linked in so
# that the DLL imports nothing but system DLLs.
function(korvane_add_plugin name)
  cmake_parse_arguments(ARG "" "DEFINITION;OBJECTS;EFFECT_NAME" "IMAGES;EDITOR" ${ARGN})
  add_library(${name} MODULE shell/entry.cpp $<TARGET_OBJECTS:${ARG_OBJECTS}>)
  target_compile_definitions(${name} PRIVATE KORVANE_PLUGIN_DEFINITION=${ARG_DEFINITION})
  target_link_libraries(${name} PRIVATE korvane_shell)
  if(ARG_EDITOR)
    korvane_add_image_table(${name}_images "${ARG_IMAGES}")
    target_link_libraries(${name} PRIVATE ${name}_images ${ARG_EDITOR})
    target_compile_definitions(${name} PRIVATE KORVANE_WITH_EDITOR)
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(WIN32)
    set(KORVANE_EFFECT_NAME "${ARG_EFFECT_NAME}")
    set(KORVANE_FILE_NAME "${name}.dll")
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc")
    configure_file("${PROJECT_SOURCE_DIR}/resources/version.rc.in" "${rc}" @ONLY)
    set(def "${PROJECT_SOURCE_DIR}/cmake/plugin_exports.def")
    target_sources(${name} PRIVATE "${rc}" "${def}")
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  else()
    set(map "${PROJECT_SOURCE_DIR}/cmake/plugin_exports.map")
    # nodelete: the editor's libraries (Xlib, cairo, fontconfig, pixman)
    # keep process-wide state that is not made to be unloaded; a host that
    # closes and reopens the library then finds it still loaded, instead
    # of losing that state (and its memory) on every cycle.
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--version-script=${map} -Wl,-z,nodelete)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${map}")
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION . COMPONENT plugins)
endfunction()

# korvane_add_image_table(<target> "<id>=<png>;...")
#
# An object library holding the PNGs' bytes under their resource ids
# (gui::findImageResource), regenerated when a PNG changes.
function(korvane_add_image_table target images)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  set(files "")
  foreach(image IN LISTS images)
    string(REPLACE "=" ";" pair "${image}")
    list(GET pair 1 path)
    list(APPEND files "${path}")
  endforeach()
  set(script "${PROJECT_SOURCE_DIR}/cmake/embed_images.cmake")
  add_custom_command(OUTPUT "${out}"
                     COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${out}" "-DIMAGES=${images}" -P "${script}"
                     DEPENDS ${files} "${script}"
                     COMMENT "Embedding the images of ${target}" VERBATIM)
  add_library(${target} OBJECT "${out}")
  target_link_libraries(${target} PUBLIC korvane_gui_core)
endfunction()
