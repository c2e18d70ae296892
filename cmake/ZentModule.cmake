# A module is four targets named after its id ("pomodoro" gives Pomodoro*):
#   <Id>Shared       the records both halves speak (Shared/), header-only when it has no sources
#   <Id>Core         the backend's logic (Core/), and the program zent-mod-<id> from Core/main.cpp
#   <Id>UI           the bundle's model and views (UI/), and the bundle ZentMod_<id> from UI/Entry.cpp
# plus its tests (Tests/, UI/Tests/) and a check that its manifest names what was built.
#
# Each folder's CMakeLists.txt keeps its own source list and calls one of these:
#   zent_module(<id>)                                           Modules/<id>/CMakeLists.txt
#   zent_module_shared(<id> [SOURCES <files...>] [LIBS <libs...>])
#   zent_module_core(<id> SOURCES <files...> [LIBS <public...>] [PRIVATE_LIBS <libs...>]
#                    [PROGRAM_LIBS <libs...>])
#   zent_module_ui(<id> SOURCES <files...> [LIBS <public...>] [PRIVATE_LIBS <libs...>])

function(zent_module_prefix id out)
  string(SUBSTRING "${id}" 0 1 first)
  string(SUBSTRING "${id}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  set(${out} "${first}${rest}" PARENT_SCOPE)
endfunction()

function(zent_module id)
  add_subdirectory(Shared)
  add_subdirectory(Core)
  if(ZENT_BUILD_TESTS)
    add_subdirectory(Tests)
  endif()
  if(ZENT_BUILD_GUI AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/UI/CMakeLists.txt)
    add_subdirectory(UI)
  endif()
  zent_module_manifest_test(${id})
endfunction()

function(zent_module_shared id)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  zent_module_prefix(${id} prefix)
  if(M_SOURCES)
    add_library(${prefix}Shared STATIC ${M_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(${prefix}Shared INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${prefix}Shared ${scope} ${CMAKE_SOURCE_DIR}/Modules)
  target_link_libraries(${prefix}Shared ${scope} ZentProto ${M_LIBS})
endfunction()

function(zent_module_core id)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS;PRIVATE_LIBS;PROGRAM_LIBS" ${ARGN})
  zent_module_prefix(${id} prefix)
  add_library(${prefix}Core STATIC ${M_SOURCES})
  target_include_directories(${prefix}Core PUBLIC ${CMAKE_SOURCE_DIR}/Modules)
  target_link_libraries(${prefix}Core
    PUBLIC ${prefix}Shared ZentModuleRuntime ZentProto Threads::Threads ${M_LIBS}
    PRIVATE ${M_PRIVATE_LIBS})
  add_executable(zent-mod-${id} main.cpp)
  target_link_libraries(zent-mod-${id} PRIVATE ${prefix}Core ${M_PROGRAM_LIBS})
endfunction()

function(zent_module_ui id)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  zent_module_prefix(${id} prefix)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
  # A library of its own, so that the tests link what the bundle runs.
  add_library(${prefix}UI STATIC ${M_SOURCES})
  set_target_properties(${prefix}UI PROPERTIES AUTOMOC ON)
  target_include_directories(${prefix}UI PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${prefix}UI PUBLIC ZentKit ${prefix}Shared ${M_LIBS} PRIVATE ${M_PRIVATE_LIBS})
  add_library(ZentMod_${id} SHARED Entry.cpp)
  target_link_libraries(ZentMod_${id} PRIVATE ${prefix}UI)
  if(ZENT_BUILD_TESTS)
    add_subdirectory(Tests)
  endif()
endfunction()

# The shell finds a module's program and bundle only by the names in its manifest, and refuses a
# manifest of another version: the names must be those of the targets built here.
function(zent_module_manifest_test id)
  if(NOT ZENT_BUILD_TESTS OR NOT TARGET zent-manifest-check)
    return()
  endif()
  set(args ${CMAKE_CURRENT_SOURCE_DIR}/manifest.json ${id} ${PROJECT_VERSION}
           ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  if(TARGET ZentMod_${id})
    list(APPEND args --with-bundle)
  endif()
  add_test(NAME ModuleManifest.${id} COMMAND zent-manifest-check ${args})
  set_tests_properties(ModuleManifest.${id} PROPERTIES LABELS unit TIMEOUT 30)
endfunction()
