# Writes the C++ source that compiles the code templates into a builder library: one byte
# array per template file and the table that finds them by id. A file is named
# "<id>_<name>.tpl"; its bytes are kept exactly, line ends included.
# Usage: cmake -DOUTPUT=file.cpp -DTEMPLATE_DIR=folder -P embed_templates.cmake
file(GLOB TEMPLATES ${TEMPLATE_DIR}/*.tpl)
list(SORT TEMPLATES)
set(arrays "")
set(rows "")
foreach(file ${TEMPLATES})
  get_filename_component(stem ${file} NAME_WE)
  if(NOT stem MATCHES "^([0-9]+)_(.+)$")
    message(FATAL_ERROR "template file ${file} is not named <id>_<name>.tpl")
  endif()
  set(id ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "const char kTemplate${id}[] = {${bytes}};\n")
  string(APPEND rows "    {\"CODETEMPLATE\", ${id}, \"${name}\", kTemplate${id}, ${size}},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
  "// Generated from builder/codegen/templates: the code templates as resources of the library.\n"
  "#include \"builder/codegen/code_template.h\"\n\n"
  "namespace {\n${arrays}\nconst TemplateResource kResources[] = {\n${rows}};\n} // namespace\n\n"
  "const ResourceModule& BuilderResources() {\n"
  "  static const ResourceModule module{kResources, sizeof kResources / sizeof kResources[0]};\n"
  "  return module;\n}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
