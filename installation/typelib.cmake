# The installation's standard type library (the catalogue and the files it names), copied into
# the folder the compiler reads type libraries from at build time.
set(NEXORA_TYPELIB_FILES
  catalog.tcat
  library/standard.types library/standard.profiles library/standard.strings
  library/pumps/pumps.types library/pumps/pumps.profiles library/pumps/pumps.strings)
set(NEXORA_TYPELIB_OUTPUTS)
foreach(file ${NEXORA_TYPELIB_FILES})
  set(source ${CMAKE_CURRENT_LIST_DIR}/types/${file})
  set(target ${NEXORA_TYPELIB_DIR}/${file})
  get_filename_component(folder ${target} DIRECTORY)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${target}
    DEPENDS ${source} COMMENT "Installing ${file}" VERBATIM)
  list(APPEND NEXORA_TYPELIB_OUTPUTS ${target})
endforeach()
add_custom_target(typelib_files ALL DEPENDS ${NEXORA_TYPELIB_OUTPUTS})
