# Plug-ins of our own: shared libraries a backend loads from beside itself when their work is
# first asked for (ZentBase/ProgramPlugin.h). Built beside the programs, named without a "lib"
# prefix, exporting only their entry point; the copies of our static libraries they link stay
# their own.
#   zent_backend_plugin(<name> <sources...>)
function(zent_backend_plugin name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
endfunction()
