#ifndef CORVANE_ENGINE_RENDERING_BASEGL_TEXTURE_PARAMS_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_TEXTURE_PARAMS_H_

namespace corvane {

// How a texture is sampled and what happens around it.
struct TextureParams {
  bool use_mipmaps = false;
  bool hit_test_by_alpha = false;  // Hit-tested by its visible pixels (asset kind 2).
  bool read_nine_patch = false;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_TEXTURE_PARAMS_H_
