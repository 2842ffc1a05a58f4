# libFuzzer targets: every *_fuzzer.cc under engine/, orel/, public/ and platform/
# becomes one program linked with the engine and the test support library (and, under
# platform/host/, the headless host). Clang only; scripts/fuzz
# configures such a build (with the sanitizers) and runs a target on its corpus.
option(CORVANE_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(CORVANE_FUZZ)
  if(NOT CORVANE_TESTS_ENABLED)
    message(FATAL_ERROR "CORVANE_FUZZ needs the test support library: CORVANE_TESTS=ON")
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CORVANE_FUZZ needs clang: configure with CMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage feedback for everything built after this point.
  add_compile_options(-fsanitize=fuzzer-no-link)
  file(GLOB_RECURSE _fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*_fuzzer.cc
       ${CMAKE_SOURCE_DIR}/orel/*_fuzzer.cc ${CMAKE_SOURCE_DIR}/public/*_fuzzer.cc
       ${CMAKE_SOURCE_DIR}/platform/*_fuzzer.cc)
  foreach(_fuzzer ${_fuzzers})
    get_filename_component(_name ${_fuzzer} NAME_WE)
    add_executable(${_name} ${_fuzzer})
    target_link_libraries(${_name} PRIVATE corvane_test_support corvane_engine_lib)
    if(_fuzzer MATCHES "/platform/host/")
      target_link_libraries(${_name} PRIVATE corvane_host)
    endif()
    target_link_options(${_name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
