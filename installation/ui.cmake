# The installation's data for the user interfaces, copied into the installation root at build
# time: the product manifest that the about boxes list, and the calculator's help pages.
set(NEXORA_UI_FILES Products.ini help/progbench/contexts.ini help/progbench/calculator.html)
set(NEXORA_UI_OUTPUTS)
foreach(file ${NEXORA_UI_FILES})
  string(REGEX REPLACE "^help/" "Help/" installed ${file})
  set(source ${CMAKE_CURRENT_LIST_DIR}/${file})
  set(target ${NEXORA_ROOT_DIR}/${installed})
  get_filename_component(folder ${target} DIRECTORY)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${target}
    DEPENDS ${source} COMMENT "Installing ${installed}" VERBATIM)
  list(APPEND NEXORA_UI_OUTPUTS ${target})
endforeach()
add_custom_target(ui_files ALL DEPENDS ${NEXORA_UI_OUTPUTS})
