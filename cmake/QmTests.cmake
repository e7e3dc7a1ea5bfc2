# Every test runs with no real display, a private preferences folder inside
# the build tree, and the sanitizer options of the build; those for
# AddressSanitizer and LeakSanitizer depend on whether it links the web engine
# and whether it starts programs on a display of its own.
set(QM_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
  # Every main window starts the update download: tests keep it on this
  # machine (nothing listens there, so it ends silently at once).
  "QUILLMARROW_UPDATE_URL=http://127.0.0.1:9/Download/new_software_list.txt"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1")
# A display named in the environment that runs the tests is not theirs: the
# offscreen platform would still open it for OpenGL and load its driver.
set(QM_TEST_ENV_MODIFICATION "DISPLAY=unset:")
set(qm_sanitizers ${CMAKE_SOURCE_DIR}/scripts/sanitizers)
set(qm_asan_options "detect_leaks=1:abort_on_error=1")
set(qm_lsan_plain_options "suppressions=${qm_sanitizers}/lsan.supp:print_suppressions=0")

# A test that links the web engine (Chromium inside Qt WebEngine) starts it
# without its sandbox (tests run as root) and without a GPU, and makes two
# allowances for it. The engine frees some of its own objects through a base
# type of another size (it is built without sized deallocation), and that
# check cannot tell its objects from ours, so it is off; and the objects it
# keeps for the life of the process are not leaks. LeakSanitizer reads one
# suppression file: lsan.supp and the engine's own lines, joined here.
file(READ ${qm_sanitizers}/lsan.supp qm_lsan_common)
file(READ ${qm_sanitizers}/lsan-web-engine.supp qm_lsan_web_engine)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/lsan-web-engine.supp
  CONTENT "${qm_lsan_common}${qm_lsan_web_engine}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${qm_sanitizers}/lsan.supp ${qm_sanitizers}/lsan-web-engine.supp)
set(qm_lsan_web_engine_options "suppressions=${CMAKE_BINARY_DIR}/lsan-web-engine.supp:print_suppressions=0")

# A test that starts programs on a display of its own (Xvfb) brings up the
# system's OpenGL driver there: the web engine makes a shared context as the
# application starts. The driver keeps some allocations for the life of the
# process and is unloaded before LeakSanitizer reports them, so the report
# can name them only by the loaded frames below the driver's (the GLX and EGL
# libraries of lsan.supp). Those frames are on the allocation's stack only
# when it is unwound in full: the usual fast unwinding stops at the first
# frame of a library built without frame pointers, as the drivers are. The
# full unwinding is slower, so only these tests have it, with room on the
# stack for a driver's own frames above the loaded ones.
set(qm_asan_real_display_options "fast_unwind_on_malloc=0:malloc_context_size=64")

# qm_set_test_environment(test [WEB_ENGINE] [REAL_DISPLAY])
# Gives a registered test the environment described above.
function(qm_set_test_environment test)
  cmake_parse_arguments(ARG "WEB_ENGINE;REAL_DISPLAY" "" "" ${ARGN})
  set(environment ${QM_TEST_ENV})
  set(asan_options ${qm_asan_options})
  if(ARG_WEB_ENGINE)
    list(APPEND environment "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"
      "LSAN_OPTIONS=${qm_lsan_web_engine_options}")
    string(APPEND asan_options ":new_delete_type_mismatch=0")
  else()
    list(APPEND environment "LSAN_OPTIONS=${qm_lsan_plain_options}")
  endif()
  if(ARG_REAL_DISPLAY)
    string(APPEND asan_options ":${qm_asan_real_display_options}")
  endif()
  list(APPEND environment "ASAN_OPTIONS=${asan_options}")
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}"
    ENVIRONMENT_MODIFICATION "${QM_TEST_ENV_MODIFICATION}")
endfunction()

# qm_add_test_program(name "framework libraries" timeout SOURCES ... LIBS ...
#                     [LABELS ...] [WEB_ENGINE] [REAL_DISPLAY])
# One test executable registered with CTest as one test. WEB_ENGINE links Qt
# WebEngine; it and REAL_DISPLAY give the test the environment above for them.
function(qm_add_test_program name framework_libs timeout)
  cmake_parse_arguments(ARG "WEB_ENGINE;REAL_DISPLAY" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${framework_libs})
  if(ARG_WEB_ENGINE)
    target_link_libraries(${name} PRIVATE Qt6::WebEngineWidgets)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${timeout})
  set(kinds)
  foreach(kind WEB_ENGINE REAL_DISPLAY)
    if(ARG_${kind})
      list(APPEND kinds ${kind})
    endif()
  endforeach()
  qm_set_test_environment(${name} ${kinds})
endfunction()

# qm_add_gtest(name SOURCES ... LIBS ... [LABELS ...])
# A GoogleTest executable registered as one test. (Discovering its cases one
# by one would flatten the environment list.)
function(qm_add_gtest name)
  qm_add_test_program(${name} "GTest::gtest;GTest::gtest_main" 600 ${ARGN})
endfunction()

# qm_add_qtest(name SOURCES ... LIBS ... [LABELS ...] [WEB_ENGINE] [REAL_DISPLAY])
# A Qt Test executable registered as one test.
function(qm_add_qtest name)
  qm_add_test_program(${name} Qt6::Test 300 ${ARGN})
endfunction()
