# Embedded resources: files that a program carries inside itself, looked up by name and type
# (settings/resources.h: fnFindResource, fnLoadResourceText, fnSaveResourceToFile).
#
#   tessary_add_resources(<target> RESOURCES <name> <type> <file> [<name> <type> <file> ...])
#
# Contract:
# - Makes <target>, to link into exactly one program (and its tests). The type "RCDATA" stands for
#   raw data; any other type ("DATABIN") is a custom type of that name. Names and types are plain
#   words: no blanks, quotes or backslashes.
# - <file> is one of: a path (relative to the calling folder's source folder), which may be a file
#   made during the build by a custom command of the calling folder; or the name of an executable
#   or library target of the project, which stands for that target's output file
#   ($<TARGET_FILE:...>) and makes <target> wait for it.
# - The bytes are copied by the assembler (Linux: .incbin in a generated assembly file) or the
#   resource compiler (Windows: windres): never turned into source text, so a file of many megabytes
#   costs about the time to copy it. Changing a file (or rebuilding the target it names) re-embeds it.
# - Linux: <target> is a static library holding the bytes and the table fnProgramResources();
#   tessary_settings looks the table up, so list <target> after tessary_settings in
#   target_link_libraries. Windows: real PE resources; their object goes straight onto the link line
#   of every program that links <target> (inside a static library no symbol would pull it in).
if(WIN32)
  enable_language(RC)
else()
  enable_language(ASM)
endif()
# Where settings/resource_table.h, the generated table's one header, lives.
cmake_path(ABSOLUTE_PATH CMAKE_CURRENT_LIST_DIR NORMALIZE OUTPUT_VARIABLE TESSARY_RESOURCE_TABLE_INCLUDE)
cmake_path(APPEND TESSARY_RESOURCE_TABLE_INCLUDE .. common settings include)
cmake_path(NORMAL_PATH TESSARY_RESOURCE_TABLE_INCLUDE)

function(tessary_add_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "RESOURCES")
  list(LENGTH ARG_RESOURCES count)
  math(EXPR remainder "${count} % 3")
  if(count EQUAL 0 OR NOT remainder EQUAL 0)
    message(FATAL_ERROR "tessary_add_resources(${target}): RESOURCES takes triples of name, type, file")
  endif()

  string(MAKE_C_IDENTIFIER "tessary_resource_${target}" prefix)
  set(files "")         # as the generated files name them: absolute paths or $<TARGET_FILE:...>
  set(producers "")     # targets whose output is embedded
  set(script_text "")   # Windows: the resource script
  set(assembly "")      # Linux: the bytes between two symbols each,
  set(declarations "")  # those symbols for C++,
  set(rows "")          # and the table's rows
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR type_index "${i} + 1")
    math(EXPR file_index "${i} + 2")
    list(GET ARG_RESOURCES ${i} name)
    list(GET ARG_RESOURCES ${type_index} type)
    list(GET ARG_RESOURCES ${file_index} file)
    if(NOT name MATCHES "^[A-Za-z0-9_]+$" OR NOT type MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "tessary_add_resources(${target}): ${name} ${type}: names and types are plain words")
    endif()
    if(TARGET "${file}")
      list(APPEND producers "${file}")
      set(file "$<TARGET_FILE:${file}>")
    else()
      cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
      if(file MATCHES "[\"\\\\]")
        message(FATAL_ERROR "tessary_add_resources(${target}): ${file}: a path with quotes or backslashes cannot be embedded")
      endif()
    endif()
    list(APPEND files "${file}")

    # RCDATA is the resource compiler's keyword for raw data, any other type a custom type.
    string(APPEND script_text "${name} ${type} \"${file}\"\n")
    set(symbol "${prefix}_${i}")
    string(APPEND assembly
      "  .balign 16\n"
      "  .globl ${symbol}_begin\n  .hidden ${symbol}_begin\n${symbol}_begin:\n"
      "  .incbin \"${file}\"\n"
      "  .globl ${symbol}_end\n  .hidden ${symbol}_end\n${symbol}_end:\n")
    string(APPEND declarations
      "extern \"C\" const unsigned char ${symbol}_begin[];\nextern \"C\" const unsigned char ${symbol}_end[];\n")
    string(APPEND rows "      {\"${name}\", \"${type}\", {${symbol}_begin, ${symbol}_end}},\n")
  endforeach()

  if(WIN32)
    tessary_add_windows_resources(${target} "${script_text}" "${files}")
  else()
    tessary_add_linked_resources(${target} "${prefix}" "${assembly}" "${declarations}" "${rows}" "${files}")
  endif()
  if(producers)
    # The step that reads the files waits for the targets that make them.
    if(WIN32)
      add_dependencies(${target}_objects ${producers})
    else()
      add_dependencies(${target} ${producers})
    endif()
  endif()
endfunction()

# Writes `content` (which may hold generator expressions) to `output` at build time, again whenever
# one of `files` changes: the step that compiles `output` then reads those files afresh. (A source's
# OBJECT_DEPENDS cannot name a target's output, a custom command's DEPENDS can.)
function(tessary_generate_embedding output content files)
  file(GENERATE OUTPUT "${output}.in" CONTENT "${content}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${output}.in" "${output}"
    DEPENDS "${output}.in" ${files}
    VERBATIM)
endfunction()

# Linux: an assembly file that .incbin's each file between two symbols, and a C++ table over them.
function(tessary_add_linked_resources target prefix assembly declarations rows files)
  set(assembly_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_bytes.S")
  set(assembly_text "// Generated by tessary_add_resources(${target}); do not edit.
  .section .rodata.${prefix},\"a\"
${assembly}  .section .note.GNU-stack,\"\",@progbits
")
  tessary_generate_embedding("${assembly_file}" "${assembly_text}" "${files}")

  set(table_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp")
  file(GENERATE OUTPUT "${table_file}" CONTENT "// Generated by tessary_add_resources(${target}); do not edit.
#include \"settings/resource_table.h\"

${declarations}
namespace tessary {

std::span<const EmbeddedResource> fnProgramResources() {
  static const EmbeddedResource kTable[] = {
${rows}  };
  return kTable;
}

}  // namespace tessary
")
  add_library(${target} STATIC "${assembly_file}" "${table_file}")
  # Only the header of tessary_settings: linking it here would place it after the table.
  target_include_directories(${target} PRIVATE "${TESSARY_RESOURCE_TABLE_INCLUDE}")
  target_link_libraries(${target} PRIVATE tessary_options)
endfunction()

# Windows: a resource script for windres, one line per resource, `NAME TYPE "file"`.
function(tessary_add_windows_resources target script_text files)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  tessary_generate_embedding("${script}" "${script_text}" "${files}")
  add_library(${target}_objects OBJECT "${script}")
  target_link_libraries(${target}_objects PRIVATE tessary_options)

  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE "$<TARGET_OBJECTS:${target}_objects>")
  add_dependencies(${target} ${target}_objects)
endfunction()
