# kivo_add_resource_file(TARGET OUTPUT SOURCES...): a target that compiles
# resource sources with rescomp into the resource file OUTPUT (relative
# paths: in the current binary folder; sources: in the current source folder).
function(kivo_add_resource_file target output)
  set(sources)
  foreach(src ${ARGN})
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${abs})
  endforeach()
  get_filename_component(out ${output} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  add_custom_command(
    OUTPUT ${out}
    COMMAND $<TARGET_FILE:rescomp> ${out} ${sources}
    DEPENDS rescomp ${sources}
    COMMENT "Compiling resources into ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()
