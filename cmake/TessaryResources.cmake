# Embedded resources: files that a program carries inside itself, looked up by name and type.
#
#   tessary_add_resources(<target> RESOURCES <name> <type> <file> [<name> <type> <file> ...])
#
# Makes <target>, to link into exactly one program (and its tests); the type "RCDATA" stands for
# raw data. On Linux the files become a static library holding a table of byte arrays generated at
# build time; tessary_settings looks the table up, so <target> must come after tessary_settings on
# the link line: list it after tessary_settings in target_link_libraries. On Windows they become real PE
# resources: a resource script compiled by windres, whose object goes straight onto the link line of
# every program that links <target> (inside a static library no symbol would pull it in).
set(TESSARY_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake")
if(WIN32)
  enable_language(RC)
endif()

function(tessary_add_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "RESOURCES")
  list(LENGTH ARG_RESOURCES count)
  math(EXPR remainder "${count} % 3")
  if(count EQUAL 0 OR NOT remainder EQUAL 0)
    message(FATAL_ERROR "tessary_add_resources(${target}): RESOURCES takes triples of name, type, file")
  endif()

  set(entries "")
  set(files "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR type_index "${i} + 1")
    math(EXPR file_index "${i} + 2")
    list(GET ARG_RESOURCES ${i} name)
    list(GET ARG_RESOURCES ${type_index} type)
    list(GET ARG_RESOURCES ${file_index} file)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND entries "${name}|${type}|${file}")
    list(APPEND files "${file}")
  endforeach()

  if(WIN32)
    tessary_add_windows_resources(${target} "${entries}" "${files}")
    return()
  endif()

  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp")
  string(REPLACE ";" "^" encoded_entries "${entries}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${output}" "-DENTRIES=${encoded_entries}" -P "${TESSARY_EMBED_SCRIPT}"
    DEPENDS ${files} "${TESSARY_EMBED_SCRIPT}"
    COMMENT "Embedding resources of ${target}"
    VERBATIM)
  add_library(${target} STATIC "${output}")
  # Only the header of tessary_settings: linking it here would place it after the table.
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/common/settings/include")
  target_link_libraries(${target} PRIVATE tessary_options)
endfunction()

# One line per resource, `NAME TYPE "file"`; RCDATA is the resource compiler's keyword for raw data,
# any other type is a custom type of that name.
function(tessary_add_windows_resources target entries files)
  set(script_text "")
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 type)
    list(GET fields 2 file)
    string(FIND "${file}" "\"" quote_at)
    string(FIND "${file}" "\\" backslash_at)
    if(NOT quote_at EQUAL -1 OR NOT backslash_at EQUAL -1)
      message(FATAL_ERROR
        "tessary_add_resources(${target}): ${file}: a resource script cannot name quotes or backslashes")
    endif()
    string(APPEND script_text "${name} ${type} \"${file}\"\n")
  endforeach()

  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  file(GENERATE OUTPUT "${script}" CONTENT "${script_text}")
  set_property(SOURCE "${script}" APPEND PROPERTY OBJECT_DEPENDS ${files})
  add_library(${target}_objects OBJECT "${script}")
  target_link_libraries(${target}_objects PRIVATE tessary_options)

  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE "$<TARGET_OBJECTS:${target}_objects>")
  add_dependencies(${target} ${target}_objects)
endfunction()
