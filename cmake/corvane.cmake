# Helpers that keep the tree's build description small: libraries and tests are
# found by globbing, so adding a file needs no CMake edit.
#   foo.cc          -> the directory tree's library
#   foo_test.cc     -> the test program of its directory (one CTest test per directory)
#   foo_fuzzer.cc   -> a libFuzzer target (built separately, see scripts/fuzz)
#   bench/*.cc      -> one benchmark program per file

set(CORVANE_NON_LIBRARY_REGEX "(_test|_fuzzer|_bench|_main)\\.cc$")

function(corvane_glob_library name)
  set(sources)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cc ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "${CORVANE_NON_LIBRARY_REGEX}")
  list(FILTER sources EXCLUDE REGEX "/platform/host/")
  if(NOT sources)
    set(stub ${CMAKE_BINARY_DIR}/${name}_empty.cc)
    file(WRITE ${stub} "// This library has no sources yet.\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
endfunction()

# Generates the lite message classes of every .proto file in `dir` into the build tree,
# as <build>/proto/<name>.pb.{h,cc}; code includes them as "proto/<name>.pb.h".
function(corvane_proto_library name dir)
  file(GLOB protos CONFIGURE_DEPENDS ${dir}/*.proto)
  set(generated)
  foreach(proto ${protos})
    get_filename_component(base ${proto} NAME_WE)
    set(out_h ${CMAKE_BINARY_DIR}/proto/${base}.pb.h)
    set(out_cc ${CMAKE_BINARY_DIR}/proto/${base}.pb.cc)
    add_custom_command(
      OUTPUT ${out_h} ${out_cc}
      COMMAND ${PROTOC} --proto_path=${CMAKE_SOURCE_DIR} --cpp_out=${CMAKE_BINARY_DIR}
              proto/${base}.proto
      DEPENDS ${proto} ${protos}
      COMMENT "Generating message classes of ${base}.proto"
      VERBATIM)
    list(APPEND generated ${out_cc})
  endforeach()
  if(NOT generated)
    set(generated ${CMAKE_BINARY_DIR}/${name}_empty.cc)
    file(WRITE ${generated} "// No schema yet.\n")
  endif()
  add_library(${name} STATIC ${generated})
  target_include_directories(${name} PUBLIC ${CMAKE_BINARY_DIR})
  target_include_directories(${name} SYSTEM PUBLIC ${PROTOBUF_INCLUDE_DIR})
  target_link_libraries(${name} PUBLIC ${PROTOBUF_LITE_STATIC} Threads::Threads)
  # Generated code is not ours to warn about.
  target_compile_options(${name} PRIVATE -w)
endfunction()

# One test program per directory that holds *_test.cc files.
function(corvane_add_tests)
  set(tests)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*_test.cc)
    list(APPEND tests ${found})
  endforeach()
  set(dirs)
  foreach(t ${tests})
    get_filename_component(d ${t} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(d ${dirs})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${d})
    string(REPLACE "/" "_" tname "${rel}_test")
    file(GLOB srcs CONFIGURE_DEPENDS ${d}/*_test.cc)
    add_executable(${tname} ${srcs})
    target_link_libraries(${tname} PRIVATE corvane_test_support_main corvane_test_support
                          corvane_engine_lib GTest::gmock)
    add_test(NAME ${tname} COMMAND ${tname} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # Tests find the tree's data files through corvane::testing::SourcePath.
    set(environment "CORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      # qemu-user cannot exec a 32-bit program again, so death tests fork instead.
      list(APPEND environment "CORVANE_DEATH_TEST_STYLE=fast")
    endif()
    if(CORVANE_QEMU_CPU)
      # Whatever the emulator starts runs on the same CPU model (see cmake/x86-32.cmake).
      list(APPEND environment "QEMU_CPU=${CORVANE_QEMU_CPU}")
    endif()
    set_tests_properties(${tname} PROPERTIES TIMEOUT 900 ENVIRONMENT "${environment}")
  endforeach()
endfunction()

function(corvane_add_benchmarks dir)
  find_library(BENCHMARK_LIB NAMES benchmark)
  if(NOT BENCHMARK_LIB)
    message(STATUS "Google Benchmark not found: benchmarks are not built")
    return()
  endif()
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cc)
  foreach(b ${benches})
    get_filename_component(base ${b} NAME_WE)
    add_executable(${base} ${b})
    target_link_libraries(${base} PRIVATE corvane_test_support corvane_engine_lib
                          corvane_bench_deps ${BENCHMARK_LIB} Threads::Threads)
  endforeach()
endfunction()
