# korvane_add_plugin(<name> DELIVERABLE <symbol> OBJECTS <object library>
#                    EFFECT_NAME <effect name>)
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
  cmake_parse_arguments(ARG "" "DELIVERABLE;OBJECTS;EFFECT_NAME" "" ${ARGN})
  add_library(${name} MODULE shell/entry.cpp $<TARGET_OBJECTS:${ARG_OBJECTS}>)
  target_compile_definitions(${name} PRIVATE KORVANE_DELIVERABLE=${ARG_DELIVERABLE})
  target_link_libraries(${name} PRIVATE korvane_shell)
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
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--version-script=${map})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${map}")
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION . COMPONENT plugins)
endfunction()
