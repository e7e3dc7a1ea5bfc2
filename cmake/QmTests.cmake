# Every test runs with no real display, a private preferences folder inside
# the build tree, and the sanitizer options of the build; those for
# AddressSanitizer and LeakSanitizer depend on whether it links the web engine.
set(QM_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
  # Every main window starts the update download: tests keep it on this
  # machine (nothing listens there, so it ends silently at once).
  "QUILLMARROW_UPDATE_URL=http://127.0.0.1:9/Download/new_software_list.txt"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1")
set(qm_sanitizers ${CMAKE_SOURCE_DIR}/scripts/sanitizers)
set(qm_asan_options "detect_leaks=1:abort_on_error=1")
set(QM_PLAIN_TEST_ENV
  "ASAN_OPTIONS=${qm_asan_options}"
  "LSAN_OPTIONS=suppressions=${qm_sanitizers}/lsan.supp:print_suppressions=0")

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
set(QM_WEB_ENGINE_TEST_ENV
  "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"
  "ASAN_OPTIONS=${qm_asan_options}:new_delete_type_mismatch=0"
  "LSAN_OPTIONS=suppressions=${CMAKE_BINARY_DIR}/lsan-web-engine.supp:print_suppressions=0")

# qm_add_test_program(name "framework libraries" timeout SOURCES ... LIBS ...
#                     [LABELS ...] [WEB_ENGINE])
# One test executable registered with CTest as one test. WEB_ENGINE links Qt
# WebEngine and gives the test the environment above for it.
function(qm_add_test_program name framework_libs timeout)
  cmake_parse_arguments(ARG "WEB_ENGINE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${framework_libs})
  set(environment ${QM_TEST_ENV})
  if(ARG_WEB_ENGINE)
    target_link_libraries(${name} PRIVATE Qt6::WebEngineWidgets)
    list(APPEND environment ${QM_WEB_ENGINE_TEST_ENV})
  else()
    list(APPEND environment ${QM_PLAIN_TEST_ENV})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}"
    LABELS "${ARG_LABELS}" TIMEOUT ${timeout})
endfunction()

# qm_add_gtest(name SOURCES ... LIBS ... [LABELS ...])
# A GoogleTest executable registered as one test. (Discovering its cases one
# by one would flatten the environment list.)
function(qm_add_gtest name)
  qm_add_test_program(${name} "GTest::gtest;GTest::gtest_main" 600 ${ARGN})
endfunction()

# qm_add_qtest(name SOURCES ... LIBS ... [LABELS ...] [WEB_ENGINE])
# A Qt Test executable registered as one test.
function(qm_add_qtest name)
  qm_add_test_program(${name} Qt6::Test 300 ${ARGN})
endfunction()
