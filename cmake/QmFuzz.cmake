# The fuzzing build (QM_FUZZ=ON): libFuzzer targets beside each library, in
# <folder>/fuzz/, each with a seed corpus of its own in <folder>/fuzz/corpus/.
# Everything is compiled with libFuzzer's coverage instrumentation and the
# address and undefined-behaviour sanitizers, so the tests of the same build
# run as an ordinary sanitizer build.

foreach(language C CXX)
  if(NOT CMAKE_${language}_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QM_FUZZ=ON needs clang, which provides libFuzzer, but the ${language} compiler is "
      "${CMAKE_${language}_COMPILER_ID} (${CMAKE_${language}_COMPILER}). Configure a new build folder with "
      "CC=clang-14 CXX=clang++-14 in the environment.")
  endif()
endforeach()
if(QM_SANITIZE STREQUAL "")
  set(QM_SANITIZE address)
elseif(NOT QM_SANITIZE STREQUAL "address")
  message(FATAL_ERROR "QM_FUZZ=ON builds with the address sanitizer; QM_SANITIZE=${QM_SANITIZE} cannot go with it")
endif()
# -O1 whatever the build type, as is usual for fuzzing: several times as many
# runs as at -O0, and the sanitizers still see every access.
add_compile_options(-fsanitize=fuzzer-no-link -O1)

# Builds every fuzz target: cmake --build <folder> --target fuzz
add_custom_target(fuzz)
# What the targets share (fuzz/): their checks and the reading of structured input.
add_library(fuzz_support INTERFACE)
target_include_directories(fuzz_support INTERFACE ${CMAKE_SOURCE_DIR}/fuzz)

# qm_add_fuzz_target(name SOURCES ... LIBS ...)
# One libFuzzer program whose seed corpus is the folder corpus/<name> beside
# its CMakeLists.txt. CTest runs it once over every input of that corpus
# (label "fuzz"), so an input that once failed stays fixed; scripts/fuzz
# fuzzes it from that corpus.
function(qm_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "The fuzz target ${name} has no seed corpus folder ${corpus}")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} fuzz_support)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz ${name})
  # -runs=0: the corpus is run through once and nothing new is tried.
  add_test(NAME ${name} COMMAND ${name} -runs=0 ${corpus})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${QM_TEST_ENV};${QM_PLAIN_TEST_ENV}" LABELS fuzz TIMEOUT 300)
  set_property(GLOBAL APPEND PROPERTY QM_FUZZ_TARGETS "${name}\t$<TARGET_FILE:${name}>\t${corpus}")
endfunction()

# Writes <build>/fuzz-targets.tsv, one line per target: its name, its
# program and its seed corpus. scripts/fuzz reads it.
function(qm_write_fuzz_target_list)
  get_property(targets GLOBAL PROPERTY QM_FUZZ_TARGETS)
  list(JOIN targets "\n" lines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.tsv CONTENT "${lines}\n")
endfunction()
