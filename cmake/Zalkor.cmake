# Helpers shared by every folder of the build.

# Adds every sub-folder of DIR (recursively) that holds a CMakeLists.txt,
# in alphabetical order of depth-first paths, so a new library or test folder
# needs no edit of a shared file.
function(zalkor_add_folders dir)
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l ${lists})
    get_filename_component(sub ${l} DIRECTORY)
    # Only the top-most folder with a CMakeLists.txt is added; it adds its own children.
    set(nested FALSE)
    foreach(other ${lists})
      get_filename_component(osub ${other} DIRECTORY)
      if(NOT osub STREQUAL sub AND sub MATCHES "^${osub}/")
        set(nested TRUE)
      endif()
    endforeach()
    if(NOT nested)
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()

# zalkor_library(NAME SOURCES ... LIBS ...)
# A static library whose public headers are all headers of its own folder,
# included as "folder/header.h" relative to the repository root. Its includes
# are checked like a room's.
function(zalkor_library name)
  cmake_parse_arguments(Z "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${Z_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${Z_LIBS})
  set(headers)
  foreach(s ${Z_SOURCES})
    if(s MATCHES "\\.h$")
      get_filename_component(s ${s} NAME)
      list(APPEND headers ${s})
    endif()
  endforeach()
  _zalkor_check_includes(${name} "${Z_SOURCES}" "${headers}")
endfunction()

# zalkor_room(NAME SOURCES ... PUBLIC_HEADERS ... [PUBLIC libs...] [PRIVATE libs...]
#             [GENERATED generated headers...])
# One room: a static library built from the files of its folder, each listed
# by name. Other rooms may include only the PUBLIC_HEADERS (names relative to
# the folder), and only when they link this room; everything else is the
# room's own. Libraries whose types show in the public headers are PUBLIC,
# the rest PRIVATE. GENERATED names headers made in the build folder under
# the room's path (they count as public).
function(zalkor_room name)
  cmake_parse_arguments(Z "" "" "SOURCES;PUBLIC_HEADERS;PUBLIC;PRIVATE;GENERATED" ${ARGN})
  set(files)
  foreach(s ${Z_SOURCES})
    if(NOT IS_ABSOLUTE ${s})
      set(s ${CMAKE_CURRENT_SOURCE_DIR}/${s})
    endif()
    if(NOT EXISTS ${s})
      message(FATAL_ERROR "${name}: ${s} is listed but does not exist")
    endif()
    list(APPEND files ${s})
  endforeach()
  file(GLOB present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(p ${present})
    if(NOT ${CMAKE_CURRENT_SOURCE_DIR}/${p} IN_LIST files)
      message(FATAL_ERROR "${name}: ${p} lies in the room's folder but is not listed in its CMakeLists.txt")
    endif()
  endforeach()
  foreach(h ${Z_PUBLIC_HEADERS})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${h})
      message(FATAL_ERROR "${name}: public header ${h} does not exist")
    endif()
  endforeach()
  add_library(${name} STATIC ${files})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${Z_PUBLIC} PRIVATE ${Z_PRIVATE})
  if(Z_GENERATED)
    target_include_directories(${name} PUBLIC ${PROJECT_BINARY_DIR}/generated)
  endif()
  _zalkor_check_includes(${name} "${files}" "${Z_PUBLIC_HEADERS};${Z_GENERATED}")
endfunction()

# Registers a library for the include check and makes its build run the
# check first. The rules (what the library may include) are written once all
# folders are read, because a room may link one defined after it.
function(_zalkor_check_includes name sources public_headers)
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(public)
  foreach(h ${public_headers})
    if(h)
      list(APPEND public ${dir}/${h})
    endif()
  endforeach()
  set(own)
  foreach(s ${sources})
    if(NOT IS_ABSOLUTE ${s})
      set(s ${CMAKE_CURRENT_SOURCE_DIR}/${s})
    endif()
    list(APPEND own ${s})
  endforeach()
  set_target_properties(${name} PROPERTIES
    ZALKOR_DIR ${dir} ZALKOR_PUBLIC "${public}" ZALKOR_SOURCES "${own}")
  set_property(GLOBAL APPEND PROPERTY ZALKOR_CHECKED ${name})
  set(rules ${CMAKE_CURRENT_BINARY_DIR}/${name}.includes.cmake)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.includes.ok)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${own} ${rules} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking the includes of ${name}" VERBATIM)
  target_sources(${name} PRIVATE ${stamp})
  get_property(deferred GLOBAL PROPERTY ZALKOR_RULES_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY ZALKOR_RULES_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _zalkor_write_include_rules)
  endif()
endfunction()

# The libraries a library may include from: itself, what it links directly
# (public or private), and what those pass on publicly.
function(_zalkor_reachable name out)
  get_target_property(direct ${name} LINK_LIBRARIES)
  set(todo)
  foreach(l ${direct})
    if(TARGET ${l})
      list(APPEND todo ${l})
    endif()
  endforeach()
  set(seen ${name})
  while(todo)
    list(POP_FRONT todo l)
    if(l IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${l})
    get_target_property(passed ${l} INTERFACE_LINK_LIBRARIES)
    foreach(p ${passed})
      if(TARGET ${p})
        list(APPEND todo ${p})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_zalkor_write_include_rules)
  get_property(libs GLOBAL PROPERTY ZALKOR_CHECKED)
  set(owners)
  foreach(l ${libs})
    get_target_property(dir ${l} ZALKOR_DIR)
    list(APPEND owners "${dir}=${l}")
  endforeach()
  foreach(l ${libs})
    _zalkor_reachable(${l} reach)
    set(allowed)
    foreach(r ${reach})
      if(NOT r STREQUAL l AND r IN_LIST libs)
        get_target_property(pub ${r} ZALKOR_PUBLIC)
        if(pub)
          list(APPEND allowed ${pub})
        endif()
      endif()
    endforeach()
    get_target_property(dir ${l} ZALKOR_DIR)
    get_target_property(sources ${l} ZALKOR_SOURCES)
    get_target_property(bin ${l} BINARY_DIR)
    # Bracket arguments keep the paths as they are when the check reads them.
    file(GENERATE OUTPUT ${bin}/${l}.includes.cmake CONTENT
      "set(ROOM [[${l}]])\nset(ROOM_DIR [[${dir}]])\nset(ROOM_SOURCES [[${sources}]])\nset(OWNERS [[${owners}]])\nset(ALLOWED [[${allowed}]])\nset(REACHABLE [[${reach}]])\n")
  endforeach()
endfunction()

# zalkor_test(NAME SOURCES ... LIBS ... [DATABASE] [LABELS ...])
# A QtTest executable run by CTest offscreen. DATABASE marks a test that needs
# the PostgreSQL server of the test run (make test starts a throwaway cluster).
function(zalkor_test name)
  cmake_parse_arguments(Z "DATABASE" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${Z_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${Z_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    ZALKOR_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}"
    ZALKOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZALKOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen")
  if(Z_DATABASE)
    list(APPEND Z_LABELS database)
  endif()
  if(NOT Z_TIMEOUT)
    set(Z_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${Z_TIMEOUT} LABELS "${Z_LABELS}")
endfunction()
