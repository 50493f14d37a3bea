# Sanitizer builds: -DQUILLBOOK_SANITIZE=address,undefined or =thread builds
# every program, library and test with those sanitizers, in a build folder
# of its own (build-asan, build-tsan), and runs the tests with the
# suppressions kept beside this file for the libraries' own noise.
set(QUILLBOOK_SANITIZE "" CACHE STRING
  "Sanitizers to build with: empty, address,undefined or thread")

set(QUILLBOOK_SANITIZER_ENV "")
if(QUILLBOOK_SANITIZE STREQUAL "")
  return()
endif()
if(WIN32)
  message(FATAL_ERROR "QUILLBOOK_SANITIZE is for the Linux build")
endif()
if(NOT QUILLBOOK_SANITIZE MATCHES "^(address,undefined|undefined,address|address|undefined|thread)$")
  message(FATAL_ERROR "QUILLBOOK_SANITIZE: give address,undefined or thread, not '${QUILLBOOK_SANITIZE}'")
endif()

# A target that sets QUILLBOOK_NO_SANITIZE is built without them: the web
# extension is loaded into WebKit's own web process, which carries no
# sanitizer runtime and refuses a module that needs one.
set(sanitize_flags -fsanitize=${QUILLBOOK_SANITIZE} -fno-omit-frame-pointer -g)
if(QUILLBOOK_SANITIZE MATCHES "undefined")
  # A fault of undefined behaviour fails the test that met it.
  list(APPEND sanitize_flags -fno-sanitize-recover=undefined)
endif()
set(wanted "$<NOT:$<BOOL:$<TARGET_PROPERTY:QUILLBOOK_NO_SANITIZE>>>")
add_compile_options("$<${wanted}:${sanitize_flags}>")
add_link_options("$<${wanted}:-fsanitize=${QUILLBOOK_SANITIZE}>")

# GCC 12 sees uninitialised reads and overlapping copies that cannot happen
# in code the sanitizers instrument; they stay warnings there.
list(APPEND QUILLBOOK_WARNINGS -Wno-error=maybe-uninitialized -Wno-error=restrict)

set(supp ${CMAKE_CURRENT_LIST_DIR}/sanitizers)
if(QUILLBOOK_SANITIZE MATCHES "thread")
  set(QUILLBOOK_SANITIZER_ENV
    "TSAN_OPTIONS=suppressions=${supp}/tsan.supp:halt_on_error=1:second_deadlock_stack=1:report_signal_unsafe=0")
else()
  set(QUILLBOOK_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${supp}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=suppressions=${supp}/ubsan.supp:print_stacktrace=1:halt_on_error=1")
endif()
