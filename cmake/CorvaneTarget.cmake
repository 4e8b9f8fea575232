# Settings every target of our own carries: strict warnings (errors with CORVANE_WERROR) and the
# Qt text-safety defines.
function(corvane_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow $<$<BOOL:${CORVANE_WERROR}>:-Werror>)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
endfunction()

# Each layer's headers are reached through a folder that holds only that layer: a link named after
# the layer, to its folder under src. A target's include path then holds its own layer and the
# layers it links (PUBLIC links pass on to its users, PRIVATE ones stay with it), so an include of
# a higher layer, or of one linked privately below, fails to compile. `layer` is the folder name.
function(corvane_layer_include_dir layer out)
  set(dir ${PROJECT_BINARY_DIR}/layers/${layer})
  if(NOT IS_SYMLINK ${dir}/${layer})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${dir}/${layer} SYMBOLIC)
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# A layer's library: corvane_<layer>, built from src/<layer>.
function(corvane_library target)
  add_library(${target} STATIC ${ARGN})
  string(REGEX REPLACE "^corvane_" "" layer ${target})
  corvane_layer_include_dir(${layer} dir)
  target_include_directories(${target} PUBLIC ${dir})
  corvane_settings(${target})
endfunction()
