include(${CMAKE_CURRENT_LIST_DIR}/Exports.cmake)

# qv_deliverable(<target> OUTPUT <file name without lib/.so> EXPORTS <list file>
#                OBJECTS <object libraries...> [LIBS <link libraries...>])
#
# Assembles one shared deliverable from object libraries. The export list file
# holds one symbol per line ('#' starts a comment); it generates the linker
# version script, so the list the symbol test checks and the list the linker
# exports are one file.
function(qv_deliverable target)
  cmake_parse_arguments(D "" "OUTPUT;EXPORTS" "OBJECTS;LIBS" ${ARGN})
  qv_read_exports(${D_EXPORTS} names)
  set(globals "")
  foreach(name IN LISTS names)
    string(APPEND globals "    ${name};\n")
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  if(globals)
    file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n${globals}  local: *;\n};\n")
  else()
    file(CONFIGURE OUTPUT ${script} CONTENT "{\n  local: *;\n};\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${D_EXPORTS})

  # Linking an object library directly adds its objects and its usage
  # requirements; the empty source lets a library start with no objects.
  set(empty ${CMAKE_BINARY_DIR}/qv_empty.cpp)
  file(CONFIGURE OUTPUT ${empty} CONTENT "")
  add_library(${target} SHARED ${empty})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${D_OUTPUT} PREFIX "" SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${script})
  target_link_options(${target} PRIVATE -Wl,--version-script=${script} -Wl,-Bsymbolic)
  # Under clang's sanitizers the runtime is linked into the executable only.
  if(NOT QV_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  target_link_libraries(${target} PRIVATE ${D_OBJECTS} ${D_LIBS})
  set_property(GLOBAL APPEND PROPERTY QV_DELIVERABLES ${target})
  set_property(TARGET ${target} PROPERTY QV_EXPORTS ${D_EXPORTS})
endfunction()

# qv_object(<target> SOURCES ... [INCLUDES ...] [LIBS ...]): one object library
# per source folder, hidden by default so only listed entries leave a deliverable.
function(qv_object target)
  cmake_parse_arguments(O "" "" "SOURCES;INCLUDES;LIBS" ${ARGN})
  add_library(${target} OBJECT ${O_SOURCES})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
  if(O_INCLUDES)
    target_include_directories(${target} PUBLIC ${O_INCLUDES})
  endif()
  if(O_LIBS)
    target_link_libraries(${target} PUBLIC ${O_LIBS})
  endif()
endfunction()
