# The motion model's two files, compiled into the engine as a table of embedded files
# with their MD5 digests. The step runs CMake in script mode, so it needs no program
# built for the target (the x86-32 build runs its programs under an emulator).
set(CORVANE_MOTION_MODEL_DIR ${CMAKE_SOURCE_DIR}/public/experimental/motion_predictor/model)
set(CORVANE_EMBEDDED_FILES_CC ${CMAKE_BINARY_DIR}/generated/embedded_files.cc)
set(_model_files
  model_tensor_headers=${CORVANE_MOTION_MODEL_DIR}/model_tensor_headers
  model_tensor_values=${CORVANE_MOTION_MODEL_DIR}/model_tensor_values)
set(_model_deps)
foreach(item ${_model_files})
  string(REGEX REPLACE "^[^=]*=" "" path "${item}")
  list(APPEND _model_deps ${path})
endforeach()
string(REPLACE ";" "|" _model_files_arg "${_model_files}")
add_custom_command(
  OUTPUT ${CORVANE_EMBEDDED_FILES_CC}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CORVANE_EMBEDDED_FILES_CC}
          "-DFILES=${_model_files_arg}" -P ${CMAKE_SOURCE_DIR}/tools/embed_files.cmake
  DEPENDS ${_model_deps} ${CMAKE_SOURCE_DIR}/tools/embed_files.cmake
  COMMENT "Embedding the motion model"
  VERBATIM)
target_sources(corvane_engine_lib PRIVATE ${CORVANE_EMBEDDED_FILES_CC})

# The program that makes the model files (run by hand; see the README beside them).
add_executable(corvane_motion_model_generator
  ${CMAKE_SOURCE_DIR}/tools/motion_model/generate_motion_model.cc)
target_include_directories(corvane_motion_model_generator PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(corvane_motion_model_generator PRIVATE corvane_deps)
