# MSI packages made by wixl (Debian package wixl, from msitools) out of the WiX sources in this
# folder, for Windows deployment tools (Group Policy software installation, msiexec /qn).
#
#   tessary_add_msi(<target> <package> VERSION <x.y.z> OUTPUT_DIR <folder> FILES <name> <file> ...)
#
# Makes <folder>/<package>.msi from <package>.wxs as part of ALL. Each <name> <file> pair is a
# preprocessor variable of the source: <file> is a path, or the name of a target standing for its
# output file (the package is made again when it changes).
find_program(TESSARY_WIXL wixl REQUIRED DOC "wixl, the MSI builder (Debian package wixl)")
set(TESSARY_MSI_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(tessary_add_msi target package)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "VERSION;OUTPUT_DIR" "FILES")
  set(source "${TESSARY_MSI_SOURCE_DIR}/${package}.wxs")
  set(output "${ARG_OUTPUT_DIR}/${package}.msi")
  # wixl takes a file's Source relative to the WiX source's folder only: the source and the files
  # are staged in one folder.
  set(staging "${ARG_OUTPUT_DIR}/${package}.files")
  set(copies "")
  set(defines "-D" "Version=${ARG_VERSION}")
  set(inputs "")
  list(LENGTH ARG_FILES count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR file_index "${i} + 1")
    list(GET ARG_FILES ${i} name)
    list(GET ARG_FILES ${file_index} file)
    if(TARGET "${file}")
      list(APPEND inputs "${file}")
      set(file_name "$<TARGET_FILE_NAME:${file}>")
      set(file "$<TARGET_FILE:${file}>")
    else()
      get_filename_component(file_name "${file}" NAME)
    endif()
    list(APPEND copies COMMAND "${CMAKE_COMMAND}" -E copy "${file}" "${staging}/${file_name}")
    list(APPEND defines "-D" "${name}=${file_name}")
    list(APPEND inputs "${file}")
  endforeach()
  add_custom_command(OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${staging}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${staging}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${staging}/"
    ${copies}
    COMMAND "${TESSARY_WIXL}" --arch x64 ${defines} -o "${output}" "${staging}/${package}.wxs"
    DEPENDS "${source}" ${inputs}
    COMMENT "Making ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()
