# Common compile flags for every target of the project: ornaly_options is linked
# PRIVATE by each library and executable so warnings never leak to consumers.
add_library(ornaly_options INTERFACE)
target_compile_options(ornaly_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wnon-virtual-dtor>
  $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wshadow=local>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
if(ORNALY_WERROR)
  target_compile_options(ornaly_options INTERFACE -Werror)
endif()
if(ORNALY_SANITIZE)
  target_compile_options(ornaly_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(ornaly_options INTERFACE -fsanitize=address,undefined)
endif()
# Link-time optimisation (the release preset) inlines across libraries, where
# GCC 12 reports false string over-reads inside the standard library.
if(CMAKE_INTERPROCEDURAL_OPTIMIZATION AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_link_options(ornaly_options INTERFACE -Wno-stringop-overread)
endif()
