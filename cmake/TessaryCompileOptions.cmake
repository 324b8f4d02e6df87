# Every target of the project links tessary_options: the language level and the warnings live here only.
add_library(tessary_options INTERFACE)
target_compile_features(tessary_options INTERFACE cxx_std_20)
target_compile_options(tessary_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion>)
if(WIN32)
  target_compile_definitions(tessary_options INTERFACE _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
  target_link_options(tessary_options INTERFACE -static -static-libgcc -static-libstdc++)
  # Release programs go out without debug sections: the static C++ runtime alone brings megabytes.
  target_link_options(tessary_options INTERFACE $<$<CONFIG:Release,MinSizeRel>:-s>)
endif()
