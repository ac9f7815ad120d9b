# The installation's device-data documents, copied into the installation's types folder at build
# time.
set(NEXORA_DEVDATA_FILES StdXcvr.xml Kestrix.xml Kestrix-1.xml spidData.xml NexoraUI.xml)
set(NEXORA_DEVDATA_OUTPUTS)
foreach(file ${NEXORA_DEVDATA_FILES})
  set(source ${CMAKE_CURRENT_LIST_DIR}/types/${file})
  set(target ${NEXORA_TYPES_DIR}/${file})
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NEXORA_TYPES_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${target}
    DEPENDS ${source} COMMENT "Installing ${file}" VERBATIM)
  list(APPEND NEXORA_DEVDATA_OUTPUTS ${target})
endforeach()
add_custom_target(devdata_files ALL DEPENDS ${NEXORA_DEVDATA_OUTPUTS})
add_dependencies(devdata devdata_files)
