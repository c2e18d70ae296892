# cmake --install: the shell, every module's backend, bundle and manifest, and the desktop
# entries, under the prefix. The shell finds them there by the relative paths given to it below.
include(GNUInstallDirs)

set(ZENT_INSTALL_BACKENDDIR "${CMAKE_INSTALL_LIBEXECDIR}/zent")
set(ZENT_INSTALL_BUNDLEDIR "${CMAKE_INSTALL_LIBDIR}/zent")
set(ZENT_INSTALL_MODULEDIR "${CMAKE_INSTALL_DATADIR}/zent/modules")
option(ZENT_INSTALL_AUTOSTART "Start zent-shell at every user's login (an entry in <sysconf>/xdg/autostart)" OFF)

if(NOT TARGET zent-shell)
  return()
endif()

# Where the installed shell looks, relative to its own folder.
foreach(kind BACKEND BUNDLE MODULE)
  file(RELATIVE_PATH relative "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${ZENT_INSTALL_${kind}DIR}")
  target_compile_definitions(zent-shell PRIVATE ZENT_INSTALLED_${kind}DIR="${relative}")
endforeach()

file(RELATIVE_PATH bundles_from_bin "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${ZENT_INSTALL_BUNDLEDIR}")
set_target_properties(zent-shell PROPERTIES INSTALL_RPATH "$ORIGIN/${bundles_from_bin}")
install(TARGETS zent-shell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ZentKit LIBRARY DESTINATION ${ZENT_INSTALL_BUNDLEDIR})

file(GLOB module_dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/Modules/*)
foreach(dir IN LISTS module_dirs)
  if(NOT EXISTS ${dir}/manifest.json)
    continue()
  endif()
  get_filename_component(id ${dir} NAME)
  if(NOT TARGET zent-mod-${id})
    continue()
  endif()
  install(FILES ${dir}/manifest.json DESTINATION ${ZENT_INSTALL_MODULEDIR}/${id})
  install(TARGETS zent-mod-${id} RUNTIME DESTINATION ${ZENT_INSTALL_BACKENDDIR})
  if(TARGET ZentMod_${id})
    # Bundles find ZentKit beside them.
    set_target_properties(ZentMod_${id} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ZentMod_${id} LIBRARY DESTINATION ${ZENT_INSTALL_BUNDLEDIR})
  endif()
endforeach()
# Backends load their plug-ins (text recognition, the clipboard's and the screenshot's image
# reading, the LAN share's announcement and thumbnails) from beside themselves.
foreach(plugin zent-ocr-engine zent-clipboard-images zent-screenshot-recognition zent-lanshare-bonjour zent-lanshare-thumbnails)
  if(TARGET ${plugin})
    install(TARGETS ${plugin} LIBRARY DESTINATION ${ZENT_INSTALL_BACKENDDIR})
  endif()
endforeach()
# The backends' requests run in this child, found beside them.
if(TARGET zent-http)
  install(TARGETS zent-http RUNTIME DESTINATION ${ZENT_INSTALL_BACKENDDIR})
endif()
# The calendar draws its tray icon in this child, found beside it.
if(TARGET zent-calendar-icon)
  install(TARGETS zent-calendar-icon RUNTIME DESTINATION ${ZENT_INSTALL_BACKENDDIR})
endif()
# The port killer's privileged helper lives beside its backend.
if(TARGET zent-sysmon-helper)
  install(TARGETS zent-sysmon-helper RUNTIME DESTINATION ${ZENT_INSTALL_BACKENDDIR})
endif()

# Made at install time: Exec names the prefix given to `cmake --install --prefix`.
set(desktop_in ${CMAKE_SOURCE_DIR}/cmake/zent-shell.desktop.in)
install(CODE "
  set(ZENT_SHELL_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zent-shell\")
  set(ZENT_SHELL_ARGS \"\")
  configure_file(\"${desktop_in}\" \"${CMAKE_BINARY_DIR}/desktop/zent-shell.desktop\" @ONLY)
  set(ZENT_SHELL_ARGS \" --hidden\")
  configure_file(\"${desktop_in}\" \"${CMAKE_BINARY_DIR}/desktop/autostart/zent-shell.desktop\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/desktop/zent-shell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Always at hand for one user's autostart (README); for everyone only when asked.
install(FILES ${CMAKE_BINARY_DIR}/desktop/autostart/zent-shell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/zent/autostart)
if(ZENT_INSTALL_AUTOSTART)
  install(FILES ${CMAKE_BINARY_DIR}/desktop/autostart/zent-shell.desktop DESTINATION ${CMAKE_INSTALL_SYSCONFDIR}/xdg/autostart)
endif()
