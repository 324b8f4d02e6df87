# Embedded resources: files that a program carries inside itself, looked up by name and type.
#
#   tessary_add_resources(<target> RESOURCES <name> <type> <file> [<name> <type> <file> ...])
#
# Makes <target>, a static library to link into exactly one program (and its tests). On Linux the
# files become a table of byte arrays generated at build time; the type "RCDATA" stands for raw data.
# tessary_common looks the table up, so <target> must come after tessary_common on the link line:
# list it after tessary_common in target_link_libraries.
set(TESSARY_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake")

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

  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp")
  string(REPLACE ";" "^" encoded_entries "${entries}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${output}" "-DENTRIES=${encoded_entries}" -P "${TESSARY_EMBED_SCRIPT}"
    DEPENDS ${files} "${TESSARY_EMBED_SCRIPT}"
    COMMENT "Embedding resources of ${target}"
    VERBATIM)
  add_library(${target} STATIC "${output}")
  # Only the header of tessary_common: linking it here would place it after the table.
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE tessary_options)
endfunction()
