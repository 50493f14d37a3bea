# Helpers shared by every folder of the tree.

set(QUILLBOOK_WARNINGS -Wall -Wextra -Werror)

# Adds a sub-folder when it has a CMakeLists.txt, so that a layer can be
# built before the layers above it exist.
function(quillbook_add_folder dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# quillbook_library(NAME SOURCES a.cpp ... [DEPENDS lib ...] [PRIVATE_DEPENDS lib ...])
#
# A static library whose public headers live in include/<layer>/ and whose
# sources live in src/. Its users see include/ and the include folders of
# what it DEPENDS on, nothing else: a layer cannot reach the headers of a
# layer above it because they are never on its include path.
function(quillbook_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  target_compile_options(${name} PRIVATE ${QUILLBOOK_WARNINGS})
endfunction()

# quillbook_test(NAME SOURCES a.cpp ... DEPENDS lib ... [LABELS gui ...] [NO_MAIN] [DISPLAY])
#
# A GoogleTest suite run by CTest. Every test runs with its own key store,
# temporary folder and XDG folders under build/test-home, so nothing is
# written to the user's real folders and parallel tests share nothing.
# DISPLAY: a Windows suite that makes windows runs under an X server and
# window manager of its own (the Linux suites already have one).
function(quillbook_test name)
  cmake_parse_arguments(ARG "NO_MAIN;DISPLAY" "TIMEOUT" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest_main GTest::gmock)
  endif()
  target_compile_options(${name} PRIVATE ${QUILLBOOK_WARNINGS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  set(labels "")
  if(ARG_LABELS)
    set(labels LABELS "${ARG_LABELS}")
  endif()
  # Tests on the display share one X server: they take turns, so that no
  # window, pointer or keyboard focus of one test lands in another.
  if("gui" IN_LIST ARG_LABELS)
    list(APPEND labels RESOURCE_LOCK x-display)
  endif()
  set(env
    "GSETTINGS_BACKEND=memory"
    "WEBKIT_DISABLE_DMABUF_RENDERER=1"
    "WEBKIT_DISABLE_COMPOSITING_MODE=1"
    "NO_AT_BRIDGE=1"
    "QUILLBOOK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "QUILLBOOK_BINARY_DIR=${CMAKE_BINARY_DIR}"
    ${QUILLBOOK_SANITIZER_ENV})
  # gtest_discover_tests cannot pass a list of variables through the
  # ENVIRONMENT property (it splits the list into separate properties), so
  # every run of the test program goes through env(1) and run-test.sh, which
  # gives the run its own temporary folder, key store and XDG folders.
  set(runner env ${env} sh ${PROJECT_SOURCE_DIR}/cmake/run-test.sh ${home})
  if(WIN32)
    # Under Wine each start of a program costs a second or more, so a
    # Windows suite runs as one test, in the prefix the fixture made for
    # this run (see QuillbookWine.cmake).
    # With DISPLAY the program gets an X server and window manager of its
    # own for its windows.
    set(display "")
    if(ARG_DISPLAY)
      set(display sh ${PROJECT_SOURCE_DIR}/cmake/with-display.sh)
    endif()
    add_test(NAME ${name}
      COMMAND ${runner} ${display} sh ${PROJECT_SOURCE_DIR}/cmake/run-wine.sh ${QUILLBOOK_WINEPREFIX}
              $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
      ${labels}
      TIMEOUT ${ARG_TIMEOUT}
      FIXTURES_REQUIRED wine_prefix)
    return()
  endif()
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${runner})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ${labels}
      TIMEOUT ${ARG_TIMEOUT})
endfunction()

# quillbook_bench(NAME SOURCES a.cpp ... DEPENDS lib ...)
function(quillbook_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  target_compile_options(${name} PRIVATE ${QUILLBOOK_WARNINGS})
endfunction()
