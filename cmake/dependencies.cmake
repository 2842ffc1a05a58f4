# Every dependency is a Debian package (scripts/install-deps). Link statically where
# Debian ships the archive.
find_package(Threads REQUIRED)
# GoogleTest and GoogleMock: the test programs only (CORVANE_TESTS).
if(CORVANE_TESTS STREQUAL "AUTO")
  find_package(GTest)
  if(GTest_FOUND AND TARGET GTest::gmock)
    set(CORVANE_TESTS_ENABLED ON)
  else()
    set(CORVANE_TESTS_ENABLED OFF)
    message(STATUS "GoogleTest/GoogleMock not found: tests and benchmarks are not built")
  endif()
elseif(CORVANE_TESTS)
  find_package(GTest REQUIRED)
  set(CORVANE_TESTS_ENABLED ON)
else()
  set(CORVANE_TESTS_ENABLED OFF)
endif()

find_program(PROTOC protoc REQUIRED)
find_path(PROTOBUF_INCLUDE_DIR google/protobuf/message_lite.h REQUIRED)
find_library(PROTOBUF_LITE_STATIC NAMES libprotobuf-lite.a REQUIRED)

find_library(ZLIB_STATIC NAMES libz.a REQUIRED)
find_library(LZMA_STATIC NAMES liblzma.a REQUIRED)
# Whole-buffer zlib decoding of the stored meshes' payloads.
find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
find_library(LIBDEFLATE_STATIC NAMES libdeflate.a REQUIRED)
find_library(GLU_STATIC NAMES libGLU.a REQUIRED)
# A copy of the GLU archive whose heap calls go to the tessellator's own pool
# (engine/geometry/tess/glu_memory.h): the sweep allocates and frees every mesh element
# of every polygon one at a time. Made at configure time from the Debian archive.
find_program(CORVANE_OBJCOPY NAMES objcopy REQUIRED)
set(GLU_POOLED_STATIC ${CMAKE_BINARY_DIR}/glu/libGLU_pooled.a)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/glu)
execute_process(
  COMMAND ${CORVANE_OBJCOPY}
          --redefine-sym malloc=corvane_glu_malloc --redefine-sym calloc=corvane_glu_calloc
          --redefine-sym realloc=corvane_glu_realloc --redefine-sym free=corvane_glu_free
          ${GLU_STATIC} ${GLU_POOLED_STATIC}
  RESULT_VARIABLE _glu_objcopy_result)
if(NOT _glu_objcopy_result EQUAL 0)
  message(FATAL_ERROR "objcopy could not make ${GLU_POOLED_STATIC} from ${GLU_STATIC}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GLU_STATIC})
find_path(GLM_INCLUDE_DIR glm/glm.hpp REQUIRED)
find_path(EIGEN_INCLUDE_DIR Eigen/Dense PATHS /usr/include/eigen3 REQUIRED)
find_path(BOOST_INCLUDE_DIR boost/geometry.hpp REQUIRED)

set(_absl_static)
foreach(lib strings strings_internal base raw_logging_internal int128 throw_delegate spinlock_wait log_severity)
  find_library(ABSL_${lib}_STATIC NAMES libabsl_${lib}.a REQUIRED)
  list(APPEND _absl_static ${ABSL_${lib}_STATIC})
endforeach()

add_library(corvane_deps INTERFACE)
target_include_directories(corvane_deps SYSTEM INTERFACE
  ${PROTOBUF_INCLUDE_DIR} ${GLM_INCLUDE_DIR} ${EIGEN_INCLUDE_DIR} ${BOOST_INCLUDE_DIR}
  ${LIBDEFLATE_INCLUDE_DIR})
target_link_libraries(corvane_deps INTERFACE
  ${PROTOBUF_LITE_STATIC} ${ZLIB_STATIC} ${LIBDEFLATE_STATIC} ${LZMA_STATIC} ${GLU_POOLED_STATIC}
  -Wl,--start-group ${_absl_static} -Wl,--end-group
  Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(corvane_deps INTERFACE GLM_FORCE_CTOR_INIT)

# GL: EGL over Mesa, headless. Only platform/ includes EGL.
find_library(EGL_LIB EGL REQUIRED)
find_library(GLES2_LIB GLESv2 REQUIRED)
add_library(corvane_deps_gl INTERFACE)
target_link_libraries(corvane_deps_gl INTERFACE ${EGL_LIB} ${GLES2_LIB})

# The stand-in host only: JSON value trees of page events.
find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp REQUIRED)

# Benchmark-only peers: CGAL's constrained Delaunay triangulation, in the x86-64 build
# when its headers, GMP and MPFR are found. Benchmarks test CORVANE_HAVE_CGAL.
add_library(corvane_bench_deps INTERFACE)
if(CMAKE_SIZEOF_VOID_P EQUAL 8 AND NOT CORVANE_SANITIZE)
  find_path(CGAL_INCLUDE_DIR CGAL/Constrained_Delaunay_triangulation_2.h)
  find_library(GMP_LIB gmp)
  find_library(MPFR_LIB mpfr)
  if(CGAL_INCLUDE_DIR AND GMP_LIB AND MPFR_LIB)
    message(STATUS "CGAL found: the tessellation peer benchmark includes it")
    target_include_directories(corvane_bench_deps SYSTEM INTERFACE ${CGAL_INCLUDE_DIR})
    target_compile_definitions(corvane_bench_deps INTERFACE CORVANE_HAVE_CGAL=1 CGAL_NDEBUG)
    # CGAL's interval filters switch the rounding mode.
    target_compile_options(corvane_bench_deps INTERFACE -frounding-math)
    target_link_libraries(corvane_bench_deps INTERFACE ${MPFR_LIB} ${GMP_LIB})
  endif()
endif()

# The stand-in host only: PNG files of image exports and frames.
find_path(PNG_INCLUDE_DIR png.h REQUIRED)
find_library(PNG_STATIC NAMES libpng16.a libpng.a REQUIRED)
add_library(corvane_deps_png INTERFACE)
target_include_directories(corvane_deps_png SYSTEM INTERFACE ${PNG_INCLUDE_DIR})
target_link_libraries(corvane_deps_png INTERFACE ${PNG_STATIC} ${ZLIB_STATIC} m)
