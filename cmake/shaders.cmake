# The engine's GLSL sources are compiled into the program as one table, generated at
# build time by tools/embed_shaders.py (a host script, so cross builds work alike).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(corvane_embed_shaders target root)
  file(GLOB_RECURSE shader_sources CONFIGURE_DEPENDS ${root}/*.vert ${root}/*.frag)
  set(out ${CMAKE_BINARY_DIR}/generated/embedded_shader_table.cc)
  add_custom_command(
    OUTPUT ${out}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/embed_shaders.py ${out} ${root}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/embed_shaders.py ${shader_sources}
    COMMENT "Embedding shader sources"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
