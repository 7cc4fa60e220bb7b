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
# A static library whose public headers are its own folder, included as
# <folder/header.h> relative to the repository root.
function(zalkor_library name)
  cmake_parse_arguments(Z "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${Z_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${Z_LIBS})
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
