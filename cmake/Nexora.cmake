# Build rules shared by every folder: warnings, sanitizers, the installation tree, modules,
# version records, tests and fuzz targets.

include(CheckCXXCompilerFlag)

add_compile_options(-Wall -Wextra)
if(NEXORA_WERROR)
  add_compile_options(-Werror)
endif()
# Unloading a library must really unload it, so no symbol may be marked unique.
check_cxx_compiler_flag(-fno-gnu-unique NEXORA_HAVE_NO_GNU_UNIQUE)
if(NEXORA_HAVE_NO_GNU_UNIQUE)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
endif()
if(NEXORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(NEXORA_FUZZ)
  # Every library that a fuzz target reaches reports its coverage, or the fuzzer cannot see the
  # code it is meant to test.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(NEXORA_TSAN)
  if(NEXORA_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# A profile-guided build (scripts/release.sh makes one): the code as compiled for a training run
# records where that run went, and the build that uses the record lays out and inlines for it.
# Profile files are named after the objects relative to the build folder, so that the training
# build and the optimised one may lie in folders of their own. Code the training never ran is
# optimised as without a profile, not as cold; a source generated into the build folder that
# differs between the two builds (one naming its folder) is optimised without its profile.
if(NEXORA_PROFILE)
  if(NOT NEXORA_PROFILE_DIR)
    message(FATAL_ERROR "NEXORA_PROFILE needs NEXORA_PROFILE_DIR")
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "NEXORA_PROFILE is written for GCC")
  endif()
  set(profile_options -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  if(NEXORA_PROFILE STREQUAL "generate")
    list(APPEND profile_options -fprofile-generate=${NEXORA_PROFILE_DIR}
         -fprofile-update=prefer-atomic)
    add_link_options(-fprofile-generate=${NEXORA_PROFILE_DIR})
  elseif(NEXORA_PROFILE STREQUAL "use")
    list(APPEND profile_options -fprofile-use=${NEXORA_PROFILE_DIR} -fprofile-partial-training
         -Wno-missing-profile -Wno-coverage-mismatch)
    add_link_options(-fprofile-use=${NEXORA_PROFILE_DIR} -fprofile-partial-training)
  else()
    message(FATAL_ERROR "NEXORA_PROFILE is generate or use, not ${NEXORA_PROFILE}")
  endif()
  add_compile_options(${profile_options})
endif()
# A library binds its own symbols first, and leaves nothing unresolved. Clang's sanitizer
# runtime lives in the program, so its sanitized libraries keep those symbols open.
add_link_options(-Wl,-Bsymbolic)
if(NOT (NEXORA_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
  add_link_options(-Wl,--no-undefined)
endif()

# The build tree is a ready installation.
set(NEXORA_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(NEXORA_LIB_DIR ${CMAKE_BINARY_DIR}/lib)
set(NEXORA_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(NEXORA_ROOT_DIR ${CMAKE_BINARY_DIR}/share/nexora)   # the folder that $Nexora$ names
set(NEXORA_HIVE_DIR ${CMAKE_BINARY_DIR}/etc/nexora)
# The folders of the installation root, one each, named as the path macros of device data name
# them ($StdTypes$, $StdInclude$, ...); the compiler reads its own under the same names. Data of
# a library goes into these folders, so that every macro names a folder that exists (a test of
# devdata checks it).
set(NEXORA_TYPES_DIR ${NEXORA_ROOT_DIR}/Types)             # device data and type libraries
set(NEXORA_TYPELIB_DIR ${NEXORA_TYPES_DIR})                # the same: the compiler's type libraries
set(NEXORA_IMAGES_DIR ${NEXORA_ROOT_DIR}/Images)
set(NEXORA_KESTRIXC_DIR ${NEXORA_ROOT_DIR}/KestrixC)
set(NEXORA_INCLUDE_DIR ${NEXORA_KESTRIXC_DIR}/Include)      # the compiler's system headers
set(NEXORA_MESSAGES_DIR ${NEXORA_KESTRIXC_DIR}/str)         # the compiler's message files
set(NEXORA_LIBRARIES_DIR ${NEXORA_KESTRIXC_DIR}/Libraries)
set(NEXORA_ROOT_BIN_DIR ${NEXORA_ROOT_DIR}/Bin)             # the installation's outside programs
set(NEXORA_MICROSERVER_DIR ${NEXORA_ROOT_DIR}/Brevik/MicroServers)   # the micro-server database
set(NEXORA_TEMPLATES_DIR ${NEXORA_ROOT_DIR}/Devforge/Templates)
set(NEXORA_LAYOUT_DIRS ${NEXORA_TYPES_DIR} ${NEXORA_IMAGES_DIR} ${NEXORA_INCLUDE_DIR}
    ${NEXORA_MESSAGES_DIR} ${NEXORA_LIBRARIES_DIR} ${NEXORA_ROOT_BIN_DIR}
    ${NEXORA_TEMPLATES_DIR}/Hardware/Standard ${NEXORA_TEMPLATES_DIR}/Scaffolder/v3)
file(MAKE_DIRECTORY ${NEXORA_LAYOUT_DIRS})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${NEXORA_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${NEXORA_LIB_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/archive)
set(CMAKE_BUILD_RPATH "$ORIGIN/../lib;$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib;$ORIGIN")
file(MAKE_DIRECTORY ${NEXORA_BIN_DIR} ${NEXORA_LIB_DIR} ${NEXORA_ROOT_DIR} ${NEXORA_HIVE_DIR})

set(NEXORA_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# nexora_module(target NAME name [STRINGS file])
# Gives a binary its module record: its name and its numbered string table, a text file of
# STR(id, "text") lines kept beside the library's code.
function(nexora_module target)
  cmake_parse_arguments(M "" "NAME;STRINGS" "" ${ARGN})
  if(M_STRINGS)
    get_filename_component(NEXORA_STRINGS_FILE ${M_STRINGS} ABSOLUTE)
    set(NEXORA_STRINGS_INCLUDE "#include \"${NEXORA_STRINGS_FILE}\"")
    set_property(TARGET ${target} APPEND PROPERTY SOURCES ${NEXORA_STRINGS_FILE})
    set_source_files_properties(${NEXORA_STRINGS_FILE} PROPERTIES HEADER_FILE_ONLY ON)
  else()
    set(NEXORA_STRINGS_INCLUDE "")
  endif()
  set(NEXORA_MODULE_NAME ${M_NAME})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_module.cpp)
  configure_file(${NEXORA_CMAKE_DIR}/module.cpp.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

# nexora_version(target PRODUCT text DESCRIPTION text VERSION a.b.c.d [COPYRIGHT text]
#                [TRANSLATION 0xLLLLCCCC])
# Embeds the binary's version record in its own ELF section; the translation (language and code
# page of its texts) is US English in Unicode unless given.
function(nexora_version target)
  cmake_parse_arguments(V "" "PRODUCT;DESCRIPTION;VERSION;COPYRIGHT;TRANSLATION" "" ${ARGN})
  if(NOT V_COPYRIGHT)
    set(V_COPYRIGHT "Copyright (C) 2026 The Nexora tool chain developers")
  endif()
  if(V_TRANSLATION)
    set(NEXORA_TRANSLATION ${V_TRANSLATION})
  else()
    set(NEXORA_TRANSLATION "plat::kDefaultTranslation")
  endif()
  string(REPLACE "." ";" parts ${V_VERSION})
  list(GET parts 0 NEXORA_V1)
  list(GET parts 1 NEXORA_V2)
  list(GET parts 2 NEXORA_V3)
  list(GET parts 3 NEXORA_V4)
  set(NEXORA_PRODUCT ${V_PRODUCT})
  set(NEXORA_DESCRIPTION ${V_DESCRIPTION})
  set(NEXORA_COPYRIGHT ${V_COPYRIGHT})
  set(NEXORA_VERSION_TEXT ${V_VERSION})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp)
  configure_file(${NEXORA_CMAKE_DIR}/version.cpp.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

# nexora_library(name SOURCES ... [LIBS ...]): a deliverable or support shared library in lib/.
function(nexora_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(L_LIBS)
    target_link_libraries(${name} PRIVATE ${L_LIBS})
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION lib)
endfunction()

# nexora_test(name [THREADED] SOURCES ... [LIBS ...]): a GoogleTest program in tests/, run by
# CTest with a fixed time zone; the machine hive it reads is the build tree's own. Called from a
# library's tests/ folder, whose data/ folder it names as NEXORA_TEST_DATA. THREADED labels its
# tests "threaded": the ThreadSanitizer build runs those.
function(nexora_test name)
  if(NOT NEXORA_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "THREADED" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${NEXORA_TEST_DIR})
  target_compile_definitions(${name} PRIVATE
    NEXORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" NEXORA_BUILD_DIR="${CMAKE_BINARY_DIR}"
    NEXORA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set(labels "")
  if(T_THREADED)
    set(labels LABELS threaded)
    set_property(GLOBAL APPEND PROPERTY NEXORA_THREADED_TESTS ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT TZ=UTC ${labels})
endfunction()

# threaded_tests: builds the programs of the "threaded" tests and what they load, once every
# folder has declared its own.
function(nexora_threaded_target)
  get_property(programs GLOBAL PROPERTY NEXORA_THREADED_TESTS)
  add_custom_target(threaded_tests)
  if(programs)
    add_dependencies(threaded_tests ${programs})
  endif()
endfunction()
if(NEXORA_TESTS)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nexora_threaded_target)
endif()

# nexora_fuzzer(name SOURCES ... [LIBS ...]): a libFuzzer target, built when NEXORA_FUZZ is on.
function(nexora_fuzzer name)
  if(NOT NEXORA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY NEXORA_FUZZERS ${name})
endfunction()

# nexora_data_files(target DESTINATION folder FILES ...): copies data files into a folder of the
# installation tree at build time, under a custom target built by default.
function(nexora_data_files target)
  cmake_parse_arguments(D "" "DESTINATION" "FILES" ${ARGN})
  set(copies)
  foreach(source IN LISTS D_FILES)
    get_filename_component(name "${source}" NAME)
    set(copy "${D_DESTINATION}/${name}")
    add_custom_command(OUTPUT "${copy}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${D_DESTINATION}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${source}" "${copy}"
      DEPENDS "${source}" COMMENT "Installing ${name}" VERBATIM)
    list(APPEND copies "${copy}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${copies})
endfunction()
